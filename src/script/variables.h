// %NAME% environment variables in the script's folders and programs
// ("%LOCALAPPDATA%\Programs\App"): the one reading of them, which the
// installer expands with and the packager checks with.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace script {

// A variable's value by its name (without the percent signs); nullopt
// when it is not set.
using VariableLookup = std::function<std::optional<std::string>(const std::string& name)>;

// `text` with every %NAME% that `lookup` knows replaced by its value. As
// Windows' own expansion does, a name it does not know stays as written,
// percent signs and all, and its closing sign may open the next one; a
// lone sign is text.
std::string ExpandVariables(const std::string& text, const VariableLookup& lookup);

// The names of the %NAME% pieces of `text`, in order: what ExpandVariables
// would look up.
std::vector<std::string> VariableNames(const std::string& text);

// Whether every Windows the installer runs on sets `name` for a user's
// process (the folders of the user and of the system, compared without
// regard to case): the names a script may rely on.
bool IsStandardVariable(const std::string& name);

// A start program under a destination proposed by the script, moved to
// the same place under the folder that was chosen instead; nullopt when
// the program does not lie under `proposed`. Folders compare without
// regard to case and to a final backslash, as Windows' paths do.
std::optional<std::string> RebaseUnder(const std::string& program, const std::string& proposed,
                                       const std::string& chosen);

}  // namespace script
