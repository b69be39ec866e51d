// The installer's switches, read from the process's whole command line:
//   /S          install without a window, taking every page's defaults
//   /D=PATH     the destination folder, blanks allowed: the rest of the
//               line, or up to another of these switches after a blank
//   /LOG=FILE   append a line per action to FILE, in UTF-8
// Switches are not case-sensitive. A quoted argument is taken as one.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace wizard {

struct CommandLine {
  bool given = false;  // anything after the program's name
  bool silent = false;
  std::optional<std::string> destination;
  std::optional<std::string> logFile;
  // The uninstaller's own, for its copy in the temporary folder:
  // "/ORIGIN=PIPE,PATH", the pipe the original's exit code comes back by
  // and the original's path. Not for people.
  std::optional<std::string> origin;
  std::vector<std::string> unknown;  // each argument not understood, as given
};

// `raw` is the command line as the system hands it over, the program's
// name first. The uninstaller takes /ORIGIN= and no /D=; the installer
// the other way round: the other's switch is an unknown one.
CommandLine ParseCommandLine(const std::string& raw, bool uninstaller = false);

}  // namespace wizard
