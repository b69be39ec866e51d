#include "script/interpreter.h"

#include "script/text_case.h"
#include "script/text.h"

namespace script {
namespace {

using Line = std::optional<std::string>;  // nullopt: the end of the text

bool StartsWith(const std::string& s, char c) { return !s.empty() && s[0] == c; }

// The script ends at the end of its text, and at a line that reads "eof"
// wherever it stands: the format says so.
bool EndsScript(const Line& line) { return !line || *line == "eof"; }

// Collections stop at the script's end and at a line that opens a section
// or a block; the block loop then reads that line again.
bool EndsCollection(const Line& line) {
  return EndsScript(line) || StartsWith(*line, '!') || StartsWith(*line, '<');
}

std::string LowerTrim(const std::string& field) {
  std::string k = Trim(field);
  LowerInPlace(k);
  return k;
}

void TestKey(const std::string& key, Packing& packed, std::string& res) {
  switch (ClassifyKey(key)) {
    case KeyKind::Lzw: packed = Packing::Lzw; break;
    case KeyKind::Lzma: packed = Packing::Lzma; break;
    case KeyKind::Resource: res = key.substr(2); break;
    case KeyKind::Other: break;
  }
}

class Reader {
 public:
  Reader(InstallState& st, ReadObserver* observer) : st_(st), observer_(observer) {}

  PageKind Read();

 private:
  Line NextLine() {
    Line line = st_.RuleText.Line(st_.RuleLine);
    ++st_.RuleLine;
    return line;
  }

  // The line just read, as `role`.
  void Tell(LineRole role, const std::string& text, const FileLineFields* fields = nullptr,
            const TFileRec* entry = nullptr) {
    if (!observer_) return;
    LineEvent e;
    e.line = st_.RuleLine - 1;
    e.role = role;
    e.text = text;
    e.copyBlock = copyBlock_;
    e.productBlock = productBlock_;
    e.fields = fields;
    e.entry = entry;
    observer_->OnLine(e);
  }

  // The next line, untrimmed, whatever it holds; at the end of the text,
  // nothing.
  std::string Value() {
    std::string value = NextLine().value_or(std::string());
    Tell(LineRole::Value, value);
    return value;
  }

  // A collection's stop line is read again by the block loop and told there.
  bool StopsCollection(const Line& line) {
    if (!EndsCollection(line)) return false;
    --st_.RuleLine;
    return true;
  }

  void CollectInfo() {
    st_.InfoText.clear();
    for (;;) {
      const Line line = NextLine();
      if (StopsCollection(line)) return;
      if (StartsWith(*line, '#')) {
        Tell(LineRole::Comment, *line);
        continue;
      }
      Tell(LineRole::InfoLine, *line);
      // An empty line is a line like any other: joined with CR LF once some
      // text is there. Before the first text it adds nothing, which keeps a
      // leading empty line from shifting the vertically centred block.
      if (!st_.InfoText.empty()) st_.InfoText += "\r\n";
      st_.InfoText += *line;
    }
  }

  void CollectFiles() {
    for (;;) {
      const Line line = NextLine();
      if (line && (line->empty() || StartsWith(*line, '#'))) {
        Tell(LineRole::Skipped, *line);
        continue;
      }
      if (StopsCollection(line)) return;
      FileLineFields fields;
      st_.FileList.push_back(ParseFileLine(*line, fields));
      Tell(LineRole::FileLine, *line, &fields, &st_.FileList.back());
    }
  }

  // The value line of "!ico" and "!start": a default before the first bar,
  // a target after it.
  void ReadDefaultAndTarget(std::optional<bool>& deflt, std::string& target) {
    std::string value = Value();
    std::string d;
    CutToken(value, "|", d);
    deflt = d == "y";
    target = Trim(value);
  }

  // The block loop: comments skipped, the script's end and "<end>"
  // complete the block, and only the headers the block kind knows are
  // read; every other line, another kind's header or a marker included,
  // is ignored.
  void ReadBlock() {
    for (;;) {
      const Line next = NextLine();
      if (EndsScript(next)) {
        endedScript_ = true;
        return Tell(LineRole::EndOfScript, next.value_or(std::string()));
      }
      const std::string& line = *next;
      if (StartsWith(line, '#')) {
        Tell(LineRole::Comment, line);
        continue;
      }
      if (line == "<end>") return Tell(LineRole::BlockEnd, line);
      if (productBlock_) {
        ReadProductHeader(line);
        continue;
      }
      const bool known = line == "!info" ||
                         (copyBlock_ ? line == "!src" || line == "!dst" || line == "!files" ||
                                           line == "!ico"
                                     : line == "!start");
      if (!known) {
        Tell(LineRole::Ignored, line);
        continue;
      }
      Tell(LineRole::Header, line);
      if (line == "!info") CollectInfo();
      else if (line == "!start") ReadDefaultAndTarget(st_.StartDefault, st_.StartCmd);
      else if (line == "!src") st_.SrcDir = Value();
      else if (line == "!dst") st_.DstDir = Value();
      else if (line == "!files") CollectFiles();
      else if (line == "!ico") ReadDefaultAndTarget(st_.LinkDefault, st_.LinkTarget);
    }
  }

  // A header of the product block, with its value on the next line as
  // every header has it; any other line means nothing there.
  void ReadProductHeader(const std::string& line) {
    static const struct {
      const char* header;
      std::string ProductInfo::*field;
    } kFields[] = {
        {"!name", &ProductInfo::Name},           {"!version", &ProductInfo::Version},
        {"!publisher", &ProductInfo::Publisher}, {"!icon", &ProductInfo::Icon},
        {"!picture", &ProductInfo::Picture},
    };
    ProductInfo& p = *st_.Product;
    for (const auto& f : kFields) {
      if (line != f.header) continue;
      Tell(LineRole::Header, line);
      p.*f.field = Trim(Value());
      return;
    }
    if (line == "!uninstall") {
      Tell(LineRole::Header, line);
      p.Uninstall = Value() == "y";
    } else {
      Tell(LineRole::Ignored, line);
    }
  }

  InstallState& st_;
  ReadObserver* observer_;
  bool copyBlock_ = false;
  bool productBlock_ = false;
  bool endedScript_ = false;  // the last block ran to the script's end

 public:
  // Between blocks: the product block, read whole; its values replace
  // those of an earlier one.
  void ReadProductBlock(const std::string& marker) {
    productBlock_ = true;
    copyBlock_ = false;
    st_.Product.emplace();
    Tell(LineRole::BlockStart, marker);
    ReadBlock();
    productBlock_ = false;
  }
};

PageOp Text(PageOp::Kind k, std::string text) { return PageOp{k, std::move(text), false}; }
PageOp Flag(PageOp::Kind k, bool flag) { return PageOp{k, std::string(), flag}; }
PageOp Op(PageOp::Kind k) { return PageOp{k, std::string(), false}; }

// Ops are moved in one by one: a list written in braces would copy each,
// and the page's text may be as long as the script.
std::vector<PageOp> DestinationPage(const InstallState& st) {
  std::vector<PageOp> ops;
  ops.reserve(6);
  ops.push_back(Text(PageOp::SetMessage, st.InfoText));
  ops.push_back(Flag(PageOp::ShowStartPanel, false));
  ops.push_back(Flag(PageOp::ShowDestinationPanel, true));
  ops.push_back(Text(PageOp::SetFolder, st.DstDir));
  if (st.LinkTarget.empty()) {
    ops.push_back(Flag(PageOp::TickShortcut, false));
    ops.push_back(Flag(PageOp::EnableShortcut, false));
  } else {
    ops.push_back(Flag(PageOp::TickShortcut, st.LinkDefault.value_or(false)));
    ops.push_back(Flag(PageOp::EnableShortcut, true));
  }
  return ops;
}

std::vector<PageOp> StartPage(const InstallState& st) {
  std::vector<PageOp> ops;
  ops.reserve(5);
  ops.push_back(Text(PageOp::SetMessage, st.InfoText));
  ops.push_back(Flag(PageOp::ShowStartPanel, true));
  ops.push_back(Flag(PageOp::ShowDestinationPanel, false));
  ops.push_back(Flag(PageOp::ShowGauge, false));
  ops.push_back(Flag(PageOp::TickStart, st.StartDefault.value_or(false)));
  return ops;
}

std::vector<PageOp> ClosingPage() {
  return {
      Op(PageOp::SetClosingMessage),
      Flag(PageOp::ShowDestinationPanel, false),
      Flag(PageOp::ShowStartPanel, false),
      Flag(PageOp::ShowNext, false),
      Op(PageOp::CancelBecomesClose),
      Op(PageOp::FocusCancel),
  };
}

PageKind Reader::Read() {
  // Between blocks lines are trimmed, and empty and comment lines skipped.
  Line line;
  for (;;) {
    line = NextLine();
    if (!line) break;
    *line = Trim(*line);
    if (StartsWith(*line, '#')) line->clear();
    if (*line == kProductMarker) {
      ReadProductBlock(*line);
      if (endedScript_) break;
      continue;
    }
    if (!line->empty()) break;
    Tell(LineRole::Skipped, *line);
  }

  if (endedScript_ || EndsScript(line)) {
    // A product block that ran to the script's end has told it already.
    if (!endedScript_) Tell(LineRole::EndOfScript, line.value_or(std::string()));
    return PageKind::Closing;
  }
  if (*line == BlockMarker(PageKind::Destination) || *line == BlockMarker(PageKind::Start)) {
    st_.RuleBlock = *line == BlockMarker(PageKind::Destination) ? PageKind::Destination
                                                                 : PageKind::Start;
    copyBlock_ = st_.RuleBlock == PageKind::Destination;
    Tell(LineRole::BlockStart, *line);
    ReadBlock();
    return st_.RuleBlock;
  }
  // Consumed, and nothing else changes.
  Tell(LineRole::NotAMarker, *line);
  return PageKind::None;
}

}  // namespace

const char* PageKindName(PageKind kind) {
  switch (kind) {
    case PageKind::Destination: return "destination";
    case PageKind::Start: return "start";
    case PageKind::Closing: return "closing";
    case PageKind::None: break;
  }
  return "none";
}

const char* BlockMarker(PageKind kind) {
  switch (kind) {
    case PageKind::Destination: return "<cf>";
    case PageKind::Start: return "<start>";
    case PageKind::Closing:
    case PageKind::None: break;
  }
  return "";
}

TFileRec ParseFileLine(std::string line, FileLineFields& fields) {
  std::string field;
  CutToken(line, "|", field);
  fields.source = Trim(field);
  const std::string& src = fields.source;
  Packing packed = Packing::Stored;
  std::string res;

  CutToken(line, "|", fields.keys[0]);
  std::string key = LowerTrim(fields.keys[0]);
  std::string dst = FileNameOf(src);
  if (IsSubPath(key)) dst = key + dst;
  TestKey(key, packed, res);

  CutToken(line, "|", fields.keys[1]);
  TestKey(LowerTrim(fields.keys[1]), packed, res);

  // Everything after the third bar, further bars included, is one key.
  fields.keys[2] = line;
  TestKey(LowerTrim(line), packed, res);

  UpperInPlace(res);
  return TFileRec{src, dst, res, packed};
}

PageKind ReadPage(InstallState& state, ReadObserver* observer) {
  return Reader(state, observer).Read();
}

RuleResult ReadRule(InstallState& state, ReadObserver* observer) {
  RuleResult r;
  r.page = ReadPage(state, observer);
  switch (r.page) {
    case PageKind::Closing: r.ops = ClosingPage(); break;
    case PageKind::Destination: r.ops = DestinationPage(state); break;
    case PageKind::Start: r.ops = StartPage(state); break;
    case PageKind::None: break;
  }
  return r;
}

KeyKind ClassifyKey(const std::string& key) {
  if (key == "lzw") return KeyKind::Lzw;
  if (key == "lzma") return KeyKind::Lzma;
  if (key.size() >= 2 && key[0] == 'r' && key[1] == ':') return KeyKind::Resource;
  return KeyKind::Other;
}

bool IsSubPath(const std::string& key) {
  return key.size() > 2 && key.front() == '\\' && key.back() == '\\';
}

}  // namespace script
