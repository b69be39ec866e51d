// The script interpreter's reading half: ReadRule reads the next block into
// the install state and says, as data, what the page must look like. It
// touches no window; the wizard applies the page operations. Whoever needs
// to know how each line was taken (the packager's checks) listens with a
// ReadObserver, so the format is read in this one place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/install_state.h"

namespace script {

// The marker that opens a block of that kind: "<cf>", "<start>"; empty
// for the other kinds.
const char* BlockMarker(PageKind kind);

// The product block: read wherever a block may begin, and it shows no page.
inline constexpr char kProductMarker[] = "<product>";

struct PageOp {
  enum Kind {
    SetMessage,            // text
    SetClosingMessage,     // the closing page's own words, which the window knows
    ShowDestinationPanel,  // flag: shown
    ShowStartPanel,        // flag
    ShowGauge,             // flag
    ShowNext,              // flag
    SetFolder,             // text: the destination folder
    TickShortcut,          // flag: ticked
    EnableShortcut,        // flag
    TickStart,             // flag: ticked
    CancelBecomesClose,    // Cancel takes its closing-page caption
    FocusCancel,
  };
  Kind kind;
  std::string text;
  bool flag = false;

  bool operator==(const PageOp& o) const {
    return kind == o.kind && text == o.text && flag == o.flag;
  }
};

struct RuleResult {
  PageKind page = PageKind::None;
  std::vector<PageOp> ops;  // in the order they must be applied
};

// How a line was taken.
enum class LineRole {
  Skipped,      // between blocks, or in "!files": empty or a comment
  Comment,      // inside a block or "!info": "#" in the first column
  NotAMarker,   // between blocks: no marker; consumed, nothing else changes
  BlockStart,   // "<cf>", "<start>" or "<product>", trimmed
  BlockEnd,     // "<end>"
  EndOfScript,  // a line that reads "eof", or the end of the text (then the
                // event's text is empty and its line is past the last)
  Header,       // a section header that the block knows
  Value,        // the value line of "!src", "!dst", "!ico", "!start" or a
                // product header
  InfoLine,     // a line of the info text
  FileLine,     // a line of "!files": one entry appended
  Ignored,      // inside a block: a line that means nothing there
};

// The fields of a file line as the script has them: the source name
// trimmed, then field 2, field 3 and the rest untrimmed.
struct FileLineFields {
  std::string source;
  std::string keys[3];
};

// The entry a file line appends, its fields told in `fields`: what the
// interpreter makes of it, for whoever reads the line again later.
TFileRec ParseFileLine(std::string line, FileLineFields& fields);

struct LineEvent {
  int32_t line = 0;        // counted from 1
  LineRole role = LineRole::Skipped;
  std::string text;        // the line as read (trimmed between blocks)
  bool copyBlock = false;  // inside a block: a "<cf>" one
  bool productBlock = false;  // inside a block: the "<product>" one
  // FileLine only: the line's fields and the entry it appended.
  const FileLineFields* fields = nullptr;
  const TFileRec* entry = nullptr;
};

class ReadObserver {
 public:
  virtual ~ReadObserver() = default;
  virtual void OnLine(const LineEvent& event) = 0;
};

// Reads from state.RuleLine on to the end of the next block (or of the
// script), updating RuleLine, RuleBlock and the settings. A product block
// on the way is read into state.Product and passed, as it opens no page. The script ends
// at the end of its text, or at a line that reads "eof" wherever it
// stands. Every line read
// is told to `observer`, when there is one, in reading order.
RuleResult ReadRule(InstallState& state, ReadObserver* observer = nullptr);

// ReadRule's reading alone: the page the block opens, the state read as
// ReadRule reads it, and no page operations, which whoever only reads the
// script has no use for (they would hold a copy of the page's text).
PageKind ReadPage(InstallState& state, ReadObserver* observer = nullptr);

// What a file-line key does, tested on its trimmed, lower-cased text. Of
// two method keys on one line the later wins (the packager refuses such a
// line).
enum class KeyKind { Lzw, Lzma, Resource, Other };
KeyKind ClassifyKey(const std::string& key);
// Field 2 names a destination sub-folder: longer than two characters and
// a backslash at both ends.
bool IsSubPath(const std::string& key);

}  // namespace script
