#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "script/text.h"

namespace script {
namespace {

TEST(GetLine, Table) {
  struct Case {
    const char* name;
    std::string text;
    int n;
    std::optional<std::string> want;  // nullopt: the end of the text
  } cases[] = {
      {"empty text", "", 1, std::nullopt},
      {"empty text, n 0", "", 0, std::nullopt},
      {"empty text, n 5", "", 5, std::nullopt},
      {"n 0 is line 1", "abc\r\n", 0, "abc"},
      {"negative n is line 1", "abc\r\n", -7, "abc"},
      {"one line", "abc\r\n", 1, "abc"},
      {"final CR LF opens no line", "abc\r\n", 2, std::nullopt},
      {"two CR LF: empty line", "abc\r\n\r\n", 2, ""},
      {"two CR LF: then the end", "abc\r\n\r\n", 3, std::nullopt},
      {"lone CR, line 1", "a\rbc\r\nd", 1, "a"},
      {"lone CR swallows one byte", "a\rbc\r\nd", 2, "c"},
      {"after lone CR", "a\rbc\r\nd", 3, "d"},
      {"after lone CR, the end", "a\rbc\r\nd", 4, std::nullopt},
      {"lone CR swallows one character, not one byte", "a\rбc\r\nd", 2, "c"},
      {"lone CR swallows a three-byte character", "a\r日c\r\nd", 2, "c"},
      {"lone CR swallows a four-byte character", "a\r\xF0\x9F\x98\x80" "c", 2, "c"},
      {"CR before a letter of two bytes", "a\r\r\nб", 2, "\nб"},
      {"LF only is one line", "a\nb\nc", 1, "a\nb\nc"},
      {"LF only, no line 2", "a\nb\nc", 2, std::nullopt},
      {"last line without CR LF", "x\r\nyz", 2, "yz"},
      {"not trimmed", "  a \t\r\n", 1, "  a \t"},
      {"CR at the very end", "abc\r", 2, std::nullopt},
      {"a line that reads eof is a line", "eof\r\nx", 1, "eof"},
      {"zero byte is data", std::string("a\0b\r\nc", 6), 1, std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetLine(c.text, c.n), c.want) << c.name;
    // The interpreter's text, read from where it stands, gives the very
    // same lines.
    EXPECT_EQ(ScriptText(c.text).Line(c.n), c.want) << c.name << ", from its place";
  }
}

// The index is made again whenever the text is; the count is GetLine's.
TEST(ScriptText, FollowsItsTextAndCountsAsGetLine) {
  ScriptText t("a\r\nb\r\nc");
  EXPECT_EQ(t.LineCount(), 3);
  EXPECT_EQ(t.Line(3), "c");
  t = std::string("xyz");
  EXPECT_EQ(t.Line(1), "xyz");
  EXPECT_EQ(t.Line(2), std::nullopt);
  EXPECT_EQ(t.LineCount(), LineCount("xyz"));
  for (const char* text : {"", "a", "a\r", "a\rb", "\r\n\r\n", "a\r\n\r\nb\r\n"}) {
    EXPECT_EQ(ScriptText(text).LineCount(), LineCount(text)) << text;
  }
}

// The text keeps its place between reads: whatever order lines and
// offsets are asked in (on, back by one, back to the start, past the end,
// on again), each answer is the one counted from the start.
TEST(ScriptText, KeepsItsPlaceWhateverOrderItIsAskedIn) {
  const std::vector<int> order = {1, 2, 3, 2, 3, 4, 9, 1, 5, 4, 6, 2, 7, 7, 0, 3, 8, 5};
  for (const char* raw : {"", "a", "a\r\nb\r\nc\r\n", "\r\n\r\n\r\n", "a\rbc\r\nd\r\r\ne",
                          "x\r\xD0\xB1y\r\n\r\nz\r", "one\r\ntwo\rthree\r\n\r\nfour\r\nfive"}) {
    const std::string text = raw;
    const ScriptText t(text);
    for (int n : order) EXPECT_EQ(t.Line(n), GetLine(text, n)) << text << " line " << n;
    // Which line an offset belongs to: the lines that begin at or before it.
    std::vector<size_t> offsets;
    for (size_t i = 0; i < text.size(); ++i) offsets.push_back(i);
    for (size_t i = text.size(); i-- > 0;) offsets.push_back(i);
    for (size_t i = 0; i < text.size(); i += 3) offsets.push_back(text.size() - 1 - i / 2);
    for (size_t at : offsets) {
      int want = 0;
      for (size_t p = 0; p < text.size() && p <= at; p = NextLineStart(text, p)) ++want;
      EXPECT_EQ(t.LineOf(at), want) << text << " offset " << at;
      // A line read between two offsets moves the place the next one is
      // found from.
      EXPECT_EQ(t.Line(order[at % order.size()]), GetLine(text, order[at % order.size()]));
    }
    EXPECT_EQ(t.LineCount(), LineCount(text)) << text;
  }
}

TEST(CutToken, Table) {
  struct Case {
    std::string s, seps, wantToken, wantRest;
  } cases[] = {
      {"abc|", "|", "abc", ""},
      {"|x", "|", "", "x"},
      {"abc", "|", "abc", ""},
      {"", "|", "", ""},
      {"a|b|c", "|", "a", "b|c"},
      {"a;b|c", "|;", "a", "b|c"},
      {"||", "|", "", "|"},
  };
  for (const Case& c : cases) {
    std::string s = c.s, token = "junk";
    CutToken(s, c.seps, token);
    EXPECT_EQ(token, c.wantToken) << "S=" << c.s;
    EXPECT_EQ(s, c.wantRest) << "S=" << c.s;
  }
}

TEST(FileNameOf, Table) {
  struct Case {
    std::string path, want;
  } cases[] = {
      {"\\dat\\filename.ext", "filename.ext"},
      {"c:\\timoran\\", ""},
      {"a/b", "a/b"},
      {"timoran.exe", "timoran.exe"},
      {"", ""},
      {"\\", ""},
      {"c:x.exe", "c:x.exe"},  // only the backslash separates
  };
  for (const Case& c : cases) EXPECT_EQ(FileNameOf(c.path), c.want) << c.path;
}

TEST(CharIn, Table) {
  EXPECT_TRUE(CharIn('|', "|"));
  EXPECT_FALSE(CharIn('a', "|"));
  EXPECT_FALSE(CharIn('a', ""));
  EXPECT_TRUE(CharIn('\xE0', "x\xE0"));
}

TEST(Trim, RemovesEveryByteUpToBlank) {
  EXPECT_EQ(Trim(" \t\x01<cf>\x1f \x20"), "<cf>");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim(""), "");
  EXPECT_EQ(Trim("\xA0x\xA0"), "\xA0x\xA0");  // non-breaking space is above 0x20
  EXPECT_EQ(Trim(" a b "), "a b");
}

}  // namespace
}  // namespace script
