// The one decoding of a script: CP1251 by its format (Windows' own table,
// whatever the machine's code page), UTF-8 after the mark; and the line
// reader on what comes out.
#include "script/script_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "script/cp1251.h"
#include "script/text.h"
#include "script/unicode.h"

namespace script {
namespace {

std::string Utf8Of(char32_t c) {
  std::string s;
  AppendUtf8(s, c);
  return s;
}

TEST(DecodeScript, Cp1251ByteByByte) {
  struct Case {
    unsigned char byte;
    char32_t want;
  } cases[] = {
      {0x00, 0x0000}, {0x0D, 0x000D}, {0x41, U'A'},   {0x7F, 0x007F}, {0x80, U'Ђ'}, {0x88, U'€'},
      {0x96, U'–'},   {0x98, 0x0098}, {0xA0, 0x00A0}, {0xA5, U'Ґ'},   {0xA8, U'Ё'}, {0xB5, U'µ'},
      {0xB9, U'№'},   {0xC0, U'А'},   {0xDF, U'Я'},   {0xE0, U'а'},   {0xFF, U'я'},
  };
  for (const Case& c : cases) {
    const DecodedScript d = DecodeScript(std::string(1, static_cast<char>(c.byte)));
    EXPECT_EQ(d.encoding, ScriptEncoding::Cp1251);
    EXPECT_EQ(d.text, Utf8Of(c.want)) << "byte 0x" << std::hex << int(c.byte);
  }
  // Every byte is one character, and none is U+FFFD.
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const DecodedScript d = DecodeScript(all);
  ASSERT_TRUE(IsUtf8(d.text));
  size_t characters = 0;
  for (size_t i = 0; i < d.text.size(); i += DecodeUtf8(d.text, i).length) {
    EXPECT_NE(DecodeUtf8(d.text, i).c, kReplacementCharacter) << "at " << i;
    ++characters;
  }
  EXPECT_EQ(characters, 256u);
  EXPECT_TRUE(d.replaced.empty());
}

TEST(DecodeScript, TheMarkMakesUtf8AndIsDropped) {
  struct Case {
    const char* name;
    std::string stored;
    ScriptEncoding encoding;
    std::string want;
  } cases[] = {
      {"empty", "", ScriptEncoding::Cp1251, ""},
      {"the mark alone", "\xEF\xBB\xBF", ScriptEncoding::Utf8, ""},
      {"UTF-8 after the mark", "\xEF\xBB\xBF<cf>\r\nОтчёт café 日本", ScriptEncoding::Utf8,
       "<cf>\r\nОтчёт café 日本"},
      {"a second mark is text", "\xEF\xBB\xBF\xEF\xBB\xBFx", ScriptEncoding::Utf8, "\xEF\xBB\xBFx"},
      {"the mark's bytes later are CP1251", "a\xEF\xBB\xBF", ScriptEncoding::Cp1251, "aп»ї"},
      {"half a mark is CP1251", "\xEF\xBBx", ScriptEncoding::Cp1251, "п»x"},
      {"UTF-8 without the mark is read as CP1251", "\xD0\x9E", ScriptEncoding::Cp1251, "Рћ"},
  };
  for (const Case& c : cases) {
    const DecodedScript d = DecodeScript(c.stored);
    EXPECT_EQ(d.encoding, c.encoding) << c.name;
    EXPECT_EQ(d.text, c.want) << c.name;
    EXPECT_TRUE(d.replaced.empty()) << c.name;
  }
}

TEST(DecodeScript, BytesAfterTheMarkThatAreNoUtf8BecomeOneReplacementEach) {
  struct Case {
    const char* name;
    std::string body;  // after the mark
    std::string want;
    std::vector<size_t> replaced;
  } cases[] = {
      {"a CP1251 letter", "a\xE0z", "a\xEF\xBF\xBDz", {1}},
      {"a cut sequence is one", "\xE2\x82x", "\xEF\xBF\xBDx", {0}},
      {"a surrogate is three", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", {0, 3, 6}},
      {"good text around a bad byte", "Ё\xFFЁ", "Ё\xEF\xBF\xBDЁ", {2}},
      {"at the very end", "ok\xC3", "ok\xEF\xBF\xBD", {2}},
  };
  for (const Case& c : cases) {
    const DecodedScript d = DecodeScript("\xEF\xBB\xBF" + c.body);
    EXPECT_EQ(d.encoding, ScriptEncoding::Utf8) << c.name;
    EXPECT_EQ(d.text, c.want) << c.name;
    EXPECT_EQ(d.replaced, c.replaced) << c.name;
    EXPECT_TRUE(IsUtf8(d.text)) << c.name;
  }
}

// A lone CR swallowed one byte of a CP1251 script; decoded, it swallows
// the one character that byte became, and the lines are the same.
TEST(DecodeScript, TheLoneCrSwallowsWhatItAlwaysDid) {
  const std::string stored = "\xCF\xE0\xEF\xEA\xE0\r\xE1\xE2\r\n\xE3";  // Папка CR бв CR LF г
  EXPECT_EQ(GetLine(stored, 2), "\xE2");
  const std::string text = DecodeScript(stored).text;
  EXPECT_EQ(GetLine(text, 1), "Папка");
  EXPECT_EQ(GetLine(text, 2), "в");
  EXPECT_EQ(GetLine(text, 3), "г");
  EXPECT_EQ(LineCount(text), LineCount(stored));
  const std::string utf8 = DecodeScript("\xEF\xBB\xBFПапка\rбв\r\nг").text;
  EXPECT_EQ(utf8, text);
}

// A script decoded a piece at a time, in pieces of any size, comes out
// as the one decoded whole: the text, where each U+FFFD stands, the
// encoding.
TEST(DecodeScript, InPiecesAsWhole) {
  for (const std::string& stored : {
           std::string(), std::string("\xEF\xBB\xBF"), std::string("\xEF\xBB"),
           std::string("\xC7\xE0\xEF\r\n\x98\xFF\xEF\xBB\xBF"),  // CP1251, a mark later on
           std::string("\xEF\xBB\xBF\xD0\x9F\xE6\x97\xA5\xF0\x9F\x98\x80!\r\n"),
           // After the mark: cut sequences, stray continuations, a lead
           // without its bytes at the very end.
           std::string("\xEF\xBB\xBF" "a\xE6\x97" "z\x80\x80\xF0\x9F\x98\xC3\xA9\xED\xA0\x80\xF0"),
       }) {
    const DecodedScript whole = DecodeScript(stored);
    for (size_t piece = 1; piece <= 6; ++piece) {
      DecodedScript d;
      for (size_t at = 0; at < stored.size();) {
        const size_t next = DecodeScriptPiece(stored, at, at + piece, d);
        ASSERT_GE(next, std::min(at + piece, stored.size()));
        at = next;
      }
      EXPECT_EQ(d.text, whole.text) << "pieces of " << piece;
      EXPECT_EQ(d.replaced, whole.replaced) << "pieces of " << piece;
      EXPECT_EQ(d.encoding, whole.encoding) << "pieces of " << piece;
    }
  }
}

TEST(ScriptText, LineOfAnOffset) {
  const ScriptText t(std::string("ab\r\ncd\rxe\r\n"));
  const int want[] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3};
  for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(t.LineOf(i), want[i]) << "offset " << i;
}

}  // namespace
}  // namespace script
