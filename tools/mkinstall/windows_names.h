// Names as Windows takes them: which it cannot carry at all, and which
// two it sees as one.
#pragma once

#include <string>

namespace tools {

// Why Windows cannot carry `utf8` as the name of one file or folder (or
// the script, for '|'); empty when it can.
std::string WindowsNameProblem(const std::string& utf8);

// A name (one part of a path) as Windows compares it: trailing dots and
// blanks dropped, as Windows drops them, and the letters upper-cased as
// Windows upper-cases them (whatever their script). Two names with the
// same fold are one file.
std::string WindowsFold(std::string utf8);

}  // namespace tools
