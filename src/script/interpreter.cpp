#include "script/interpreter.h"

#include "script/ansi_case.h"
#include "script/text.h"
#include "wizard/texts.h"

namespace script {
namespace {

bool StartsWith(const std::string& s, char c) { return !s.empty() && s[0] == c; }

// Collections stop at a line that opens a section or a block; the block
// loop then reads that line again.
bool EndsCollection(const std::string& line) {
  return line == "eof" || StartsWith(line, '!') || StartsWith(line, '<');
}

std::string NextLine(InstallState& st) {
  std::string line = GetLine(st.RuleText, st.RuleLine);
  ++st.RuleLine;
  return line;
}

std::string LowerTrim(const std::string& field) {
  std::string k = Trim(field);
  AnsiLowerInPlace(k);
  return k;
}

void CollectInfo(InstallState& st) {
  st.InfoText.clear();
  for (;;) {
    std::string line = NextLine(st);
    if (StartsWith(line, '#')) continue;
    if (EndsCollection(line)) {
      --st.RuleLine;
      return;
    }
    // An empty line is a line like any other: joined with CR LF once some
    // text is there. Before the first text it adds nothing, which keeps a
    // leading empty line from shifting the vertically centred block.
    if (!st.InfoText.empty()) st.InfoText += "\r\n";
    st.InfoText += line;
  }
}

void TestKey(const std::string& key, char& packed, std::string& res) {
  if (key == "lzw") packed = 'y';
  if (key.size() >= 2 && key[0] == 'r' && key[1] == ':') res = key.substr(2);
}

TFileRec ParseFileLine(std::string line) {
  std::string field;
  CutToken(line, "|", field);
  const std::string src = Trim(field);
  char packed = 'n';
  std::string res;

  CutToken(line, "|", field);
  std::string key = LowerTrim(field);
  std::string dst = GetFiName(src);
  if (key.size() > 2 && key.front() == '\\' && key.back() == '\\') dst = key + dst;
  TestKey(key, packed, res);

  CutToken(line, "|", field);
  TestKey(LowerTrim(field), packed, res);

  // Everything after the third bar, further bars included, is one key.
  TestKey(LowerTrim(line), packed, res);

  AnsiUpperInPlace(res);
  return TFileRec{src, dst, res, packed};
}

void CollectFiles(InstallState& st) {
  for (;;) {
    std::string line = NextLine(st);
    if (line.empty() || StartsWith(line, '#')) continue;
    if (EndsCollection(line)) {
      --st.RuleLine;
      return;
    }
    st.FileList.push_back(ParseFileLine(line));
  }
}

// The value line of "!ico" and "!start": a default before the first bar,
// a target after it.
void ReadDefaultAndTarget(InstallState& st, char& deflt, std::string& target) {
  std::string value = NextLine(st);
  std::string d;
  CutToken(value, "|", d);
  deflt = (d == "y") ? 'y' : 'n';
  target = Trim(value);
}

// The block loop: comments skipped, "eof" and "<end>" complete the block,
// and only the headers the block kind knows are read; every other line,
// another kind's header or a marker included, is ignored.
void ReadBlock(InstallState& st, bool copyBlock) {
  for (;;) {
    std::string line = NextLine(st);
    if (StartsWith(line, '#')) continue;
    if (line == "eof" || line == "<end>") return;
    if (line == "!info") {
      CollectInfo(st);
    } else if (!copyBlock) {
      if (line == "!start") ReadDefaultAndTarget(st, st.StartDefault, st.StartCmd);
    } else if (line == "!src") {
      st.SrcDir = NextLine(st);
    } else if (line == "!dst") {
      st.DstDir = NextLine(st);
    } else if (line == "!files") {
      CollectFiles(st);
    } else if (line == "!ico") {
      ReadDefaultAndTarget(st, st.LinkDefault, st.LinkTarget);
    }
  }
}

PageOp Text(PageOp::Kind k, std::string text) { return PageOp{k, std::move(text), false}; }
PageOp Flag(PageOp::Kind k, bool flag) { return PageOp{k, std::string(), flag}; }

std::vector<PageOp> DestinationPage(const InstallState& st) {
  std::vector<PageOp> ops = {
      Text(PageOp::SetMessText, st.InfoText),
      Flag(PageOp::ShowPanelSTA, false),
      Flag(PageOp::ShowPanelDST, true),
      Text(PageOp::SetEditDST, st.DstDir),
  };
  if (st.LinkTarget.empty()) {
    ops.push_back(Flag(PageOp::SetCheckSC, false));
    ops.push_back(Flag(PageOp::EnableCheckSC, false));
  } else {
    ops.push_back(Flag(PageOp::SetCheckSC, st.LinkDefault == 'y'));
    ops.push_back(Flag(PageOp::EnableCheckSC, true));
  }
  return ops;
}

std::vector<PageOp> StartPage(const InstallState& st) {
  return {
      Text(PageOp::SetMessText, st.InfoText),
      Flag(PageOp::ShowPanelSTA, true),
      Flag(PageOp::ShowPanelDST, false),
      Flag(PageOp::ShowGauge, false),
      Flag(PageOp::SetCheckSTA, st.StartDefault == 'y'),
  };
}

std::vector<PageOp> ClosingPage() {
  return {
      Text(PageOp::SetMessText, wizard::kClosingText),
      Flag(PageOp::ShowPanelDST, false),
      Flag(PageOp::ShowPanelSTA, false),
      Flag(PageOp::ShowNext, false),
      Text(PageOp::SetCancelCaption, wizard::kCloseCaption),
      PageOp{PageOp::FocusCancel, std::string(), false},
  };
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

RuleResult ReadRule(InstallState& st) {
  // Between blocks lines are trimmed, and empty and comment lines skipped.
  std::string line;
  while (line.empty()) {
    line = Trim(GetLine(st.RuleText, st.RuleLine));
    ++st.RuleLine;
    if (line == "eof") break;
    if (StartsWith(line, '#')) line.clear();
  }

  RuleResult r;
  if (line == "<cf>") {
    st.RuleBlock = "<cf>";
    ReadBlock(st, true);
    r.page = PageKind::Destination;
    r.ops = DestinationPage(st);
  } else if (line == "<start>") {
    st.RuleBlock = "<start>";
    ReadBlock(st, false);
    r.page = PageKind::Start;
    r.ops = StartPage(st);
  } else if (line == "eof") {
    r.page = PageKind::Closing;
    r.ops = ClosingPage();
  }
  // Any other line: consumed, and nothing else changes.
  return r;
}

void ApplyPageOps(const std::vector<PageOp>& ops, wizard::WindowOps& w) {
  for (const PageOp& op : ops) {
    switch (op.kind) {
      case PageOp::SetMessText: w.SetMessText(op.text); break;
      case PageOp::ShowPanelDST: w.ShowPanelDST(op.flag); break;
      case PageOp::ShowPanelSTA: w.ShowPanelSTA(op.flag); break;
      case PageOp::ShowGauge: w.ShowGauge(op.flag); break;
      case PageOp::ShowNext: w.ShowNext(op.flag); break;
      case PageOp::SetEditDST: w.SetEditDST(op.text); break;
      case PageOp::SetCheckSC: w.SetCheckSC(op.flag); break;
      case PageOp::EnableCheckSC: w.EnableCheckSC(op.flag); break;
      case PageOp::SetCheckSTA: w.SetCheckSTA(op.flag); break;
      case PageOp::SetCancelCaption: w.SetCancelCaption(op.text); break;
      case PageOp::FocusCancel: w.FocusCancel(); break;
    }
  }
}

void MakeRule(InstallState& state, wizard::WindowOps& window) {
  ApplyPageOps(ReadRule(state).ops, window);
}

}  // namespace script
