/*
 * Checks how ReadRule turns an installer script into pages and settings, one block per call. A
 * test puts a text into a new InstallState and calls ReadRule on it repeatedly; the state carries
 * the reading position, the current block and the collected values from call to call, so the order
 * of calls matters. The shipped script is first pinned byte for byte and then interpreted, while
 * tables of small scripts cover block limits, file lines and default values. A recording observer
 * finally checks the role reported for the lines read.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "script/interpreter.h"
#include "script/script_encoding.h"
#include "script/text.h"
#include "support/script_text.h"

namespace script {

// Failure output names an entry's fields (found by argument lookup).
std::ostream& operator<<(std::ostream& os, const TFileRec& f) {
  return os << "{" << f.SrcName << " | " << f.DstName << " | " << f.ResName << " | "
            << (f.Packed == Packing::Lzw ? "lzw" : "stored") << "}";
}

namespace {

std::string ReadShippedScript() {
  std::string path = std::string(INSTALL_SOURCE_DIR) + "/resources/install.rules.cfg.ini";
#ifdef _WIN32
  path = "Z:" + path;  // Wine maps the Linux root to Z:
#endif
  std::string text;
  // Binary mode matters: text mode on Windows would turn CR LF into LF and spoil both the size
  // check and the line splitting. If the file cannot be opened the text stays empty, and the size
  // assertion in the first test reports it.
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

using testing_support::Crlf;
using testing_support::Fresh;

constexpr Packing kLzw = Packing::Lzw;
constexpr Packing kStored = Packing::Stored;
constexpr Packing kLzma = Packing::Lzma;

TEST(ShippedScript, IsTheListingByteForByte) {
  std::string text = ReadShippedScript();
  // Fatal because the substr calls below need a text of some length: on an empty one, size() - 13
  // would wrap to a huge position and throw.
  ASSERT_EQ(text.size(), 1561u);
  EXPECT_EQ(text.substr(0, 6), "<cf>\r\n");
  EXPECT_EQ(text.substr(text.size() - 13), "<end>\r\n\r\n\r\n\r\n");
  EXPECT_EQ(GetLine(text, 5), "  ");
  // GetLine must hand back trailing blanks untouched, since !info text is shown as written.
  // Dereferencing the optional relies on the line being there, which the fixed size above makes
  // sure of.
  EXPECT_EQ(GetLine(text, 7)->back(), ' ');
  EXPECT_EQ(GetLine(text, 15)->back(), ' ');
  EXPECT_EQ(GetLine(text, 53), "");
  // Nothing follows the last CR LF, so it does not open another line. A line that is empty gives
  // an empty string, while a line past the end gives nullopt; the two must stay distinct.
  EXPECT_EQ(GetLine(text, 54), std::nullopt);
}

TEST(ShippedScript, OneDestinationPageThenTheClosingPage) {
  // The raw bytes pass through DecodeScript before anything is interpreted. The same decoded text
  // later supplies the expected !info lines, so both sides of that comparison are in one encoding.
  const std::string text = DecodeScript(ReadShippedScript()).text;
  InstallState st = Fresh(text);
  RuleResult first = ReadRule(st);
  EXPECT_EQ(first.page, PageKind::Destination);
  EXPECT_EQ(st.RuleLine, 51);
  EXPECT_EQ(st.RuleBlock, PageKind::Destination);
  EXPECT_EQ(st.SrcDir, "data\\bin\\");
  EXPECT_EQ(st.DstDir, "c:\\timoran\\");
  EXPECT_EQ(st.LinkDefault, true);
  EXPECT_EQ(st.LinkTarget, "timoran.exe");
  // An unset default differs from false: nullopt says that no !start value has been read at all,
  // whereas a value line not starting with a plain y would give false.
  EXPECT_EQ(st.StartDefault, std::nullopt);
  EXPECT_EQ(st.StartCmd, "");
  // Lines 3 to 8, untrimmed: line 5 is two blanks, line 7 keeps its blank.
  std::string info;
  // CR LF goes between the lines but not after the last one, which is how ReadRule joins !info
  // text.
  for (int n = 3; n <= 8; ++n) info += (n > 3 ? "\r\n" : "") + GetLine(text, n).value();
  EXPECT_EQ(st.InfoText, info);
  EXPECT_NE(st.InfoText.find("\r\n  \r\n"), std::string::npos);

  const std::vector<TFileRec> want = {
      {"admin.exe", "admin.exe", "ADM", kLzw},
      {"timoran.exe", "timoran.exe", "TMN", kLzw},
      {"timoran.baza", "timoran.baza", "TMB", kLzw},
      {"timoran.howto.doc", "timoran.howto.doc", "ABO", kLzw},
      {"coloredwaves.jpg", "\\skinz\\coloredwaves.jpg", "JCW", kStored},
      {"graywaves.jpg", "\\skinz\\graywaves.jpg", "JGW", kStored},
      {"cubes.jpg", "\\skinz\\cubes.jpg", "JCU", kStored},
      {"drops.jpg", "\\skinz\\drops.jpg", "JDR", kStored},
      {"bom.wav", "\\souns\\bom.wav", "WBO", kLzw},
      {"pora.wav", "\\souns\\pora.wav", "WPO", kLzw},
      {"firebird.msg", "firebird.msg", "FIREBIRD_MSG", kLzw},
      {"gds32.dll", "gds32.dll", "GDS32_DLL", kLzw},
      {"ib_util.dll", "ib_util.dll", "IB_UTIL_DLL", kLzw},
      {"icudt30.dll", "icudt30.dll", "ICUDT30_DLL", kLzw},
      {"icuin30.dll", "icuin30.dll", "ICUIN30_DLL", kLzw},
      {"icuuc30.dll", "icuuc30.dll", "ICUUC30_DLL", kLzw},
      {"fbintl.conf", "\\intl\\fbintl.conf", "FBINTL_CONF", kLzw},
      {"fbintl.dll", "\\intl\\fbintl.dll", "FBINTL_DLL", kLzw},
      {"fbudf.dll", "\\udf\\fbudf.dll", "FBUDF_DLL", kLzw},
      {"fbudf.sql", "\\udf\\fbudf.sql", "FBUDF_SQL", kLzw},
      {"fbudf.txt", "\\udf\\fbudf.txt", "FBUDF_TXT", kLzw},
      {"ib_udf2.sql", "\\udf\\ib_udf2.sql", "IB_UDF2_SQL", kLzw},
      {"ib_udf.dll", "\\udf\\ib_udf.dll", "IB_UDF_DLL", kLzw},
      {"ib_udf.sql", "\\udf\\ib_udf.sql", "IB_UDF_SQL", kLzw},
  };
  // Fatal, so that the loop below cannot index past the end of a shorter list.
  ASSERT_EQ(st.FileList.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(st.FileList[i], want[i]) << "entry " << i;

  RuleResult second = ReadRule(st);
  EXPECT_EQ(second.page, PageKind::Closing);
  EXPECT_EQ(st.RuleLine, 55);
  EXPECT_EQ(st.RuleBlock, PageKind::Destination);
  EXPECT_EQ(st.FileList.size(), 24u);
}

// What a whole script does, call after call.
struct Call {
  PageKind page;
  int ruleLine;
  PageKind ruleBlock;
};

// One script with its expected calls in order. The texts and the file count describe the state
// after the last of those calls, so they show what later blocks replaced or added to.
struct BlockCase {
  const char* name;
  std::string script;  // "\n" becomes CR LF unless raw
  // Set for scripts whose line ends are themselves under test; Crlf would rewrite them.
  bool raw;
  std::vector<Call> calls;
  std::string info, src, dst;
  size_t files;
};

TEST(ReadRule, BlockAndSectionTable) {
  using P = PageKind;
  const BlockCase cases[] = {
      {"empty text: closing page at once", "", true, {{P::Closing, 2, P::None}}, "", "", "", 0},
      {"LF-only script is one line, no marker", "<cf>\n!dst\nx\n<end>\n", true,
       {{P::None, 2, P::None}}, "", "", "", 0},
      {"only empty and comment lines", "\n# a\n   \n  # b\n", false,
       {{P::Closing, 6, P::None}}, "", "", "", 0},
      {"indented marker starts a block", "  <cf>\t\n!dst\nd\n<end>\n", false,
       {{P::Destination, 5, P::Destination}, {P::Closing, 6, P::Destination}}, "", "", "d", 0},
      {"upper-case marker is no block", "<CF>\n<cf>\n<end>\n", false,
       {{P::None, 2, P::None}}, "", "", "", 0},
      {"marker with a comment after it is no block", "<cf> # copy\n", false,
       {{P::None, 2, P::None}}, "", "", "", 0},
      {"eof line between blocks ends the script", "eof\n<cf>\n<end>\n", false,
       {{P::Closing, 2, P::None}}, "", "", "", 0},
      {"eof line inside a block ends the block", "<cf>\n!dst\na\neof\n!dst\nb\n<end>\n", false,
       {{P::Destination, 5, P::Destination}, {P::None, 6, P::Destination}, {P::None, 7, P::Destination},
        {P::None, 8, P::Destination}, {P::Closing, 9, P::Destination}}, "", "", "a", 0},
      {"stray text between blocks: previous page stays",
       "<start>\n!info\nA\n<end>\nstray\n<cf>\n!info\nB\n<end>\n", false,
       {{P::Start, 5, P::Start}, {P::None, 6, P::Start}, {P::Destination, 10, P::Destination},
        {P::Closing, 11, P::Destination}}, "B", "", "", 0},
      {"info directly followed by <end>", "<cf>\n!info\nhello\n<end>\n<start>\n<end>\n", false,
       {{P::Destination, 5, P::Destination}, {P::Start, 7, P::Start}, {P::Closing, 8, P::Start}},
       "hello", "", "", 0},
      {"files directly followed by <end>", "<cf>\n!files\na\nb\n<end>\n", false,
       {{P::Destination, 6, P::Destination}, {P::Closing, 7, P::Destination}}, "", "", "", 2},
      {"script ends inside !info", "<cf>\n!info\nx\ny", false,
       {{P::Destination, 6, P::Destination}, {P::Closing, 7, P::Destination}}, "x\r\ny", "", "", 0},
      {"script ends inside !files", "<cf>\n!files\nx\n", false,
       {{P::Destination, 5, P::Destination}, {P::Closing, 6, P::Destination}}, "", "", "", 1},
      {"<start> inside a copy block without <end> is ignored",
       "<cf>\n!info\nfirst\n<start>\n!info\nsecond\n!start\ny|x.exe\n<end>\n", false,
       {{P::Destination, 10, P::Destination}, {P::Closing, 11, P::Destination}}, "second", "", "", 0},
      {"info header with a trailing blank is no header",
       "<cf>\n!info\nold\n!info \nnew\n<end>\n", false,
       {{P::Destination, 7, P::Destination}, {P::Closing, 8, P::Destination}}, "old", "", "", 0},
      {"info header in upper case is no header", "<cf>\n!INFO\nnew\n<end>\n", false,
       {{P::Destination, 5, P::Destination}, {P::Closing, 6, P::Destination}}, "", "", "", 0},
      {"comment inside info is dropped, indented one is text",
       "<cf>\n!info\na\n#c\n #d\n<end>\n", false,
       {{P::Destination, 7, P::Destination}, {P::Closing, 8, P::Destination}}, "a\r\n #d", "", "", 0},
      {"empty line inside info joins as an empty line", "<cf>\n!info\n\na\n\nb\n<end>\n", false,
       {{P::Destination, 8, P::Destination}, {P::Closing, 9, P::Destination}}, "a\r\n\r\nb", "", "", 0},
      {"!src takes the next line whatever it is", "<cf>\n!src\n# not a comment\n!dst\n\n<end>\n",
       false, {{P::Destination, 7, P::Destination}, {P::Closing, 8, P::Destination}}, "", "# not a comment", "",
       0},
      {"!src and !dst untrimmed", "<cf>\n!src\n  s \n!dst\n d\\ \n<end>\n", false,
       {{P::Destination, 7, P::Destination}, {P::Closing, 8, P::Destination}}, "", "  s ", " d\\ ", 0},
      {"!src at the end of the text takes nothing", "<cf>\n!src", false,
       {{P::Destination, 5, P::Destination}, {P::Closing, 6, P::Destination}}, "", "", "", 0},
      {"!files in a run block is ignored", "<start>\n!files\na\n<end>\n", false,
       {{P::Start, 5, P::Start}, {P::Closing, 6, P::Start}}, "", "", "", 0},
      {"two copy blocks append their files",
       "<cf>\n!files\na\n<end>\n<cf>\n!files\nb\nc\n<end>\n", false,
       {{P::Destination, 5, P::Destination}, {P::Destination, 10, P::Destination}, {P::Closing, 11, P::Destination}},
       "", "", "", 3},
      {"lone CR swallows the next byte", "<cf>\r!dst\r\nx\r\n<end>\r\n", true,
       {{P::Destination, 5, P::Destination}, {P::Closing, 6, P::Destination}}, "", "", "", 0},
      {"first meaningful line is no marker", "hello\n<cf>\n<end>\n", false,
       {{P::None, 2, P::None}}, "", "", "", 0},
  };
  for (const BlockCase& c : cases) {
    // A new state for each row, but one state for all calls within a row, as the position and the
    // collected values must survive between them.
    InstallState st = Fresh(c.raw ? c.script : Crlf(c.script));
    // Walk as the wizard does: stop at the closing page or when Next would
    // do nothing (no block yet).
    for (size_t i = 0; i < c.calls.size(); ++i) {
      RuleResult r = ReadRule(st);
      EXPECT_EQ(r.page, c.calls[i].page) << c.name << ", call " << i + 1;
      EXPECT_EQ(st.RuleLine, c.calls[i].ruleLine) << c.name << ", call " << i + 1;
      EXPECT_EQ(st.RuleBlock, c.calls[i].ruleBlock) << c.name << ", call " << i + 1;
    }
    EXPECT_EQ(st.InfoText, c.info) << c.name;
    EXPECT_EQ(st.SrcDir, c.src) << c.name;
    EXPECT_EQ(st.DstDir, c.dst) << c.name;
    EXPECT_EQ(st.FileList.size(), c.files) << c.name;
  }
}

// A line holds a source and up to three keys, and the third key takes the rest, bars included:
// "a|b|c|lzw|x" ends in the key "lzw|x", which matches nothing. A key of at least three characters
// that begins and ends with a backslash is a sub-path. It is lower-cased and put before the
// source's last path piece, whose case is kept, so "A.TXT|\\SKINZ\\" gives "\\skinz\\A.TXT".
TEST(ReadRule, FileLineTable) {
  struct Case {
    const char* name;
    std::string line;
    TFileRec want;
  } cases[] = {
      {"script's first example", "\\dat\\filename.ext | \\exe\\dat\\ | lzw",
       {"\\dat\\filename.ext", "\\exe\\dat\\filename.ext", "", kLzw}},
      {"script's second example", "filename.ext |R:123 |LZW",
       {"filename.ext", "filename.ext", "123", kLzw}},
      {"name alone", "a.txt", {"a.txt", "a.txt", "", kStored}},
      {"second field only a key", "a.exe|lzw", {"a.exe", "a.exe", "", kLzw}},
      {"keys are case-insensitive", "a | R:adm | LzW", {"a", "a", "ADM", kLzw}},
      {"blank after r: stays in the name", "a|R: abc", {"a", "a", " ABC", kStored}},
      {"r: alone gives no resource", "a|r:", {"a", "a", "", kStored}},
      {"later r: wins", "a|r:q|R:W", {"a", "a", "W", kStored}},
      {"two backslashes are no sub-path", "a|\\\\", {"a", "a", "", kStored}},
      {"three-char sub-path", "a|\\x\\", {"a", "\\x\\a", "", kStored}},
      {"sub-path is lower-cased", "A.TXT|\\SKINZ\\", {"A.TXT", "\\skinz\\A.TXT", "", kStored}},
      {"sub-path is also tested as a key", "a|\\r:x\\", {"a", "\\r:x\\a", "", kStored}},
      {"rest with bars is one key", "a|b|c|lzw|x", {"a", "a", "", kStored}},
      {"rest that is lzw counts", "a|b|c|lzw", {"a", "a", "", kLzw}},
      {"fourth field resource", "a|||r:z", {"a", "a", "Z", kStored}},
      {"line of blanks yields an empty entry", "   ", {"", "", "", kStored}},
      {"indented comment is a file line", " # note", {"# note", "# note", "", kStored}},
      {"source with path piece", "\\dat\\x.bin|lzw", {"\\dat\\x.bin", "x.bin", "", kLzw}},
      {"Cyrillic key upper-cased as Windows maps it", "a|r:абё", {"a", "a", "АБЁ", kStored}},
      {"Latin and Greek keys upper-cased", "a|r:éßµλ", {"a", "a", "ÉßµΛ", kStored}},
      {"a sub-path lower-cased", "a|\\Документы\\Café\\",
       {"a", "\\документы\\café\\a", "", kStored}},
      {"Japanese has no case", "日本.txt|\\日本\\|r:日本", {"日本.txt", "\\日本\\日本.txt", "日本", kStored}},
      {"unknown key ignored", "a|zip|r:q", {"a", "a", "Q", kStored}},
      {"lzma beside a resource", "a.dll | R:A | lzma", {"a.dll", "a.dll", "A", kLzma}},
      {"lzma in any case, in field 2", "a.dll|LzMa", {"a.dll", "a.dll", "", kLzma}},
      {"lzma after the third bar", "a|\\sub\\|r:a|LZMA", {"a", "\\sub\\a", "A", kLzma}},
      {"of two methods the later wins", "a|lzw|lzma", {"a", "a", "", kLzma}},
      {"of two methods the later wins, reversed", "a|lzma|lzw", {"a", "a", "", kLzw}},
      {"lzma with more is no key", "a|lzma2", {"a", "a", "", kStored}},
  };
  for (const Case& c : cases) {
    // Built with explicit CR LF, so the case's line goes in exactly as the table has it.
    InstallState st = Fresh("<cf>\r\n!files\r\n" + c.line + "\r\n<end>\r\n");
    ReadRule(st);
    // Even a line of blanks must yield an entry; only a truly empty line or one starting with # is
    // passed over. Being fatal, the check also guards the index below.
    ASSERT_EQ(st.FileList.size(), 1u) << c.name;
    EXPECT_EQ(st.FileList[0], c.want) << c.name;
  }
}

TEST(ReadRule, FilesSkipsEmptyAndCommentLinesAndStopsAtHeaders) {
  // The second !files adds to the list begun by the first instead of replacing it, which puts "d"
  // at index 2.
  InstallState st = Fresh(Crlf("<cf>\n!files\na\n\n#x\nb\n<x\nc\n!files\nd\n<end>\n"));
  ReadRule(st);
  ASSERT_EQ(st.FileList.size(), 3u);  // "<x" ends the first list, "c" is ignored
  EXPECT_EQ(st.FileList[0].SrcName, "a");
  EXPECT_EQ(st.FileList[1].SrcName, "b");
  EXPECT_EQ(st.FileList[2].SrcName, "d");
}

// The value is split at its first bar. The left part must be exactly "y" to give true, so "Y" and
// "y " give false. The right part loses its outer blanks but keeps further bars: "n|a|b" has the
// target "a|b".
TEST(ReadRule, DefaultAndTargetTable) {
  struct Case {
    std::string value;
    // Plain bool, because once the header has taken its value line a default is always set here;
    // even an empty line gives false and not nullopt.
    bool wantDefault;
    std::string wantTarget;
  } cases[] = {
      {"y|timoran.exe", true, "timoran.exe"},
      {"Y|timoran.exe", false, "timoran.exe"},
      {" y|timoran.exe", false, "timoran.exe"},
      {"y |t", false, "t"},
      {"|timoran.exe", false, "timoran.exe"},
      {"y", true, ""},
      {"", false, ""},
      {"n|a|b", false, "a|b"},
      {"y|  c:\\p q\\r.exe  ", true, "c:\\p q\\r.exe"},
  };
  for (const Case& c : cases) {
    // Both headers share one value format, so each row is run through both. They need different
    // blocks: a !start header inside a copy block is ignored.
    InstallState ico = Fresh("<cf>\r\n!ico\r\n" + c.value + "\r\n<end>\r\n");
    ReadRule(ico);
    EXPECT_EQ(ico.LinkDefault, std::optional<bool>(c.wantDefault)) << "!ico " << c.value;
    EXPECT_EQ(ico.LinkTarget, c.wantTarget) << "!ico " << c.value;
    InstallState start = Fresh("<start>\r\n!start\r\n" + c.value + "\r\n<end>\r\n");
    ReadRule(start);
    EXPECT_EQ(start.StartDefault, std::optional<bool>(c.wantDefault)) << "!start " << c.value;
    EXPECT_EQ(start.StartCmd, c.wantTarget) << "!start " << c.value;
  }
}

// Starting a block does not clear what earlier blocks set. Two pairs of blocks show it, the second
// of each pair being empty, so whatever its page has must come from before.
TEST(ReadRule, ValuesCarryOverBetweenBlocks) {
  InstallState st = Fresh(Crlf(
      "<start>\n!info\nrun it\n!start\ny|a.exe\n<end>\n"
      "<start>\n<end>\n"
      "<cf>\n!ico\ny|t.exe\n!dst\nd\n<end>\n"
      "<cf>\n<end>\n"));
  EXPECT_EQ(ReadRule(st).page, PageKind::Start);
  RuleResult second = ReadRule(st);  // no !info, no !start: the first block's
  EXPECT_EQ(second.page, PageKind::Start);
  EXPECT_EQ(st.InfoText, "run it");
  EXPECT_EQ(st.StartCmd, "a.exe");
  // The carried default reaches the page's operations too, not just the state: an empty run block
  // still ends its list by ticking the start box.
  EXPECT_EQ(second.ops.back(), (PageOp{PageOp::TickStart, "", true}));
  ReadRule(st);
  RuleResult fourth = ReadRule(st);
  EXPECT_EQ(fourth.page, PageKind::Destination);
  EXPECT_EQ(st.DstDir, "d");
  EXPECT_EQ(st.LinkTarget, "t.exe");
  // Text set by a run block even outlives the change to a copy block, since neither copy block has
  // an !info of its own.
  EXPECT_EQ(st.InfoText, "run it");
}

// Every line read is told once, in reading order, with how it was taken;
// the stop line of a collection is told when the block loop reads it.
TEST(ReadRule, TellsHowEachLineWasTaken) {
  // Copies what it is told into its own members, so the checks can run after all the calls are
  // over. It follows fields and entry only for a FileLine event, the role that carries them here.
  struct Recorder : ReadObserver {
    std::vector<std::pair<int, LineRole>> lines;
    std::vector<std::string> fields;
    std::vector<TFileRec> entries;
    std::vector<std::string> ends;  // the text of each end of the script
    void OnLine(const LineEvent& e) override {
      lines.push_back({e.line, e.role});
      if (e.role == LineRole::EndOfScript) ends.push_back(e.text);
      if (e.role == LineRole::FileLine) {
        fields = {e.fields->source, e.fields->keys[0], e.fields->keys[1], e.fields->keys[2]};
        entries.push_back(*e.entry);
      }
    }
  } seen;
  InstallState st = Fresh(Crlf(
      "# head\n<cf>\n!info\nhello\n#c\n!files\n a |R:x|lzw\n\n!start\ny|b.exe\n<end>\n"
      "stray\n<start>\n!start\ny|p.exe\neof\n"));
  for (int call = 0; call < 4; ++call) ReadRule(st, &seen);
  using R = LineRole;
  const std::vector<std::pair<int, LineRole>> want = {
      {1, R::Skipped},     {2, R::BlockStart}, {3, R::Header},     {4, R::InfoLine},
      {5, R::Comment},     {6, R::Header},     {7, R::FileLine},   {8, R::Skipped},
      {9, R::Ignored},     {10, R::Ignored},   {11, R::BlockEnd},  {12, R::NotAMarker},
      {13, R::BlockStart}, {14, R::Header},    {15, R::Value},     {16, R::EndOfScript},
      {17, R::EndOfScript},
  };
  EXPECT_EQ(seen.lines, want);
  // A line that reads "eof" ends the script as itself; the end of the text
  // is no line and no text.
  EXPECT_EQ(seen.ends, (std::vector<std::string>{"eof", ""}));
  // The fields are reported trimmed but otherwise as written: "R:x" keeps its prefix and case,
  // although the entry stores the resource name in upper case. A key the line does not have is an
  // empty string.
  EXPECT_EQ(seen.fields, (std::vector<std::string>{"a", "R:x", "lzw", ""}));
  ASSERT_EQ(seen.entries.size(), 1u);
  // The observer must be given the finished entry, equal to the one that went into FileList.
  EXPECT_EQ(seen.entries[0], st.FileList[0]);
}

}  // namespace
}  // namespace script
