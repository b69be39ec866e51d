// The packager's reading of a script: the lines the wizard would quietly
// ignore or misread, and every file entry with the line it came from.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "script/install_state.h"

namespace tools {

struct Diagnostic {
  int line = 0;  // 0: about the script as a whole
  bool error = false;
  // Kebab-case, one per kind of finding, listed in kDiagnosticKinds: what
  // scripts and CI match on instead of the wording, so a code never
  // changes and never takes another meaning.
  const char* code = "";
  std::string text;  // UTF-8
};

struct DiagnosticKind {
  const char* code;
  const char* meaning;
};
// Every code a finding can carry, for the help and the README.
extern const std::vector<DiagnosticKind> kDiagnosticKinds;

struct PackEntry {
  int line = 0;
  script::TFileRec rec;
};

// Where the product block's values stand, for the findings.
struct ProductLines {
  int block = 0;                                                    // the "<product>" line
  int name = 0, version = 0, publisher = 0, icon = 0, picture = 0;  // value lines; 0: not given
};

struct ScriptCheck {
  std::vector<Diagnostic> diags;
  std::vector<PackEntry> entries;  // the wizard's file list, in its order
  std::optional<script::ProductInfo> product;  // the script's product block
  ProductLines productLines;
};

// Reads `stored`, a script's bytes as written, the way the wizard does:
// decoded once (CP1251, or UTF-8 after its mark), then every line that is
// not plainly meant is said, and so is an encoding the wizard would
// misread. A script in UTF-16 is said once, its lines not at all.
ScriptCheck CheckScript(const std::string& stored);

// Prints the findings in line order and returns whether the build must
// stop (errors, or warnings with werror): "SCRIPT:LINE: error: ..." lines
// to stderr, or with `json` one object a line to stdout,
//   {"file":SCRIPT,"line":N,"severity":"error"|"warning","code":C,"message":M}
// with "werror":true added to a warning that werror made an error. Either
// way the count of errors and warnings follows on stderr.
bool ReportDiagnostics(const std::string& scriptPath, std::vector<Diagnostic> diags,
                       bool werror, bool json = false);

}  // namespace tools
