// The packager's reading of a script: the lines the wizard would quietly
// ignore or misread, and every file entry with the line it came from.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/install_state.h"
#include "script/script_encoding.h"
#include "script/text.h"
#include "script_walk.h"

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

using PackEntry = WalkedEntry;

// Where the product block's values stand, for the findings.
struct ProductLines {
  int block = 0;                                                    // the "<product>" line
  int name = 0, version = 0, publisher = 0, icon = 0, picture = 0;  // value lines; 0: not given
};

struct ScriptCheck {
  std::vector<Diagnostic> diags;
  // The script as the wizard read it (UTF-8), and where its file lines
  // stand in it: the wizard's file list is read from there whenever it is
  // asked for, not held beside the text.
  script::ScriptText text;
  WalkedFiles files;
  // Each entry of the wizard's file list, in its order.
  void ForEachEntry(const std::function<void(const PackEntry&)>& each) const {
    files.ForEach(text, each);
  }
  std::optional<script::ProductInfo> product;  // the script's product block
  ProductLines productLines;
};

// Told, as a script's stored bytes are read from the start, where the
// reading has come to: the bytes before are not read again soon (though
// reading may start over), so a mapped script's pages there can go.
using ReadPast = std::function<void(size_t offset)>;

// script::DecodeScript, a piece at a time: the stored bytes are read past
// (told to `readPast`) as they are decoded, and the text is made in room
// made for it once, so a long script is held about once, as its decoded
// text, not also in its stored form or in a copy made while it grew.
script::DecodedScript DecodeInPieces(std::string_view stored, const ReadPast& readPast);

// Reads `stored`, a script's bytes as written, the way the wizard does:
// decoded once (CP1251, or UTF-8 after its mark), then every line that is
// not plainly meant is said, and so is an encoding the wizard would
// misread. A script in UTF-16 is said once, its lines not at all. The
// stored bytes are read from the start to the end a few times, each told
// to `readPast`, and not at all once the text is decoded.
ScriptCheck CheckScript(std::string_view stored, const ReadPast& readPast = nullptr);

// Prints the findings in line order and returns whether the build must
// stop (errors, or warnings with werror): "SCRIPT:LINE: error: ..." lines
// to stderr, or with `json` one object a line to stdout,
//   {"file":SCRIPT,"line":N,"severity":"error"|"warning","code":C,"message":M}
// with "werror":true added to a warning that werror made an error. Either
// way the count of errors and warnings follows on stderr.
bool ReportDiagnostics(const std::string& scriptPath, std::vector<Diagnostic> diags,
                       bool werror, bool json = false);

}  // namespace tools
