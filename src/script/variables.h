// %NAME% environment variables in the script's folders and programs
// ("%LOCALAPPDATA%\Programs\App"), read as Windows' own expansion
// (ExpandEnvironmentStrings) reads them, which the installer expands with:
// the packager checks with this reading, and the tests on Windows hold the
// two to the same result.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace script {

// Two percent signs and the name between them, which may hold blanks and
// parentheses (%ProgramFiles(x86)%), as Windows' names do.
struct VariablePiece {
  size_t open = 0, close = 0;  // of the two signs
};

// Calls each(piece) for every pair of signs in `text`, left to right; the
// text after a pair is read afresh, whether its name was known or not.
template <typename Each>
void ForEachVariable(const std::string& text, Each each) {
  size_t at = 0;
  while (at < text.size()) {
    const size_t open = text.find('%', at);
    if (open == std::string::npos) break;
    const size_t close = text.find('%', open + 1);
    if (close == std::string::npos) break;
    each(VariablePiece{open, close});
    at = close + 1;
  }
}

// A variable's value by its name (without the percent signs); nullopt
// when it is not set.
using VariableLookup = std::function<std::optional<std::string>(const std::string& name)>;

// `text` with every %NAME% that `lookup` knows replaced by its value. As
// Windows' own expansion does, a name it does not know (or an empty one,
// "%%") stays as written, percent signs and all, and reading goes on after
// it; a lone sign is text.
std::string ExpandVariables(const std::string& text, const VariableLookup& lookup);

// The names of the %NAME% pieces of `text`, in order, empty ones left
// out: what ExpandVariables would look up.
std::vector<std::string> VariableNames(const std::string& text);

// Whether every Windows the installer runs on sets `name` for a user's
// process (the folders of the user and of the system, compared without
// regard to case): the names a script may rely on.
bool IsStandardVariable(const std::string& name);

}  // namespace script
