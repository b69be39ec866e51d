// The packager's reading of a script: the lines the wizard would quietly
// ignore or misread, and every file entry with the line it came from.
#pragma once

#include <string>
#include <vector>

#include "script/install_state.h"

namespace tools {

struct Diagnostic {
  int line = 0;  // 0: about the script as a whole
  bool error = false;
  std::string text;  // UTF-8
};

struct PackEntry {
  int line = 0;
  script::TFileRec rec;
};

struct ScriptCheck {
  std::vector<Diagnostic> diags;
  std::vector<PackEntry> entries;  // the wizard's file list, in its order
};

// Reads `text` (CP1251) the way the wizard does and says what it makes of
// every line that is not plainly meant.
ScriptCheck CheckScript(const std::string& text);

// Prints "SCRIPT:LINE: error: ..." lines to stderr in line order and
// returns whether the build must stop (errors, or warnings with werror).
bool ReportDiagnostics(const std::string& scriptPath, std::vector<Diagnostic> diags,
                       bool werror);

}  // namespace tools
