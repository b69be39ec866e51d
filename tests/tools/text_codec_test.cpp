// The text helpers mkinstall's commands share: the codec between UTF-8,
// CP1251 and UTF-16, the JSON string writer, the terminal's escaping and
// Windows' fold of names.
#include "text_codec.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "json.h"
#include "script/cp1251.h"
#include "shown.h"
#include "windows_names.h"

namespace {

using tools::DecodeUtf8;
using tools::Utf8Char;

TEST(Utf8, DecodesStrictlyAndMeasuresWhatItRefuses) {
  struct Case {
    const char* name;
    std::string input;
    bool ok;
    char32_t c;      // when ok
    size_t length;   // taken when ok; else the ill-formed start, replaced by one U+FFFD
  } cases[] = {
      {"ASCII", "A", true, U'A', 1},
      {"two bytes", "\xD0\x96", true, U'Ж', 2},
      {"three bytes", "\xE2\x82\xAC", true, U'€', 3},
      {"four bytes", "\xF0\x9F\x98\x80", true, 0x1F600, 4},
      {"the last character", "\xF4\x8F\xBF\xBF", true, 0x10FFFF, 4},
      {"overlong '/'", "\xC0\xAF", false, 0, 1},
      {"overlong in three", "\xE0\x80\xAF", false, 0, 1},
      {"overlong in four", "\xF0\x8F\xBF\xBF", false, 0, 1},
      {"a surrogate", "\xED\xA0\x80", false, 0, 1},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false, 0, 1},
      {"lead byte F5", "\xF5\x80\x80\x80", false, 0, 1},
      {"a lone continuation", "\x80", false, 0, 1},
      {"cut at the end", "\xE2\x82", false, 0, 2},
      {"cut by ASCII", "\xE2\x82x", false, 0, 2},
      {"four cut after three", "\xF0\x9F\x98", false, 0, 3},
  };
  for (const Case& c : cases) {
    const Utf8Char have = DecodeUtf8(c.input, 0);
    EXPECT_EQ(have.ok, c.ok) << c.name;
    EXPECT_EQ(have.length, c.length) << c.name;
    if (c.ok) {
      EXPECT_EQ(have.c, c.c) << c.name;
    }
    EXPECT_EQ(tools::IsUtf8(c.input), c.ok) << c.name;
  }
}

TEST(Utf8, EncodesEveryLength) {
  const char32_t characters[] = {0, U'A', 0x7F, 0x80, U'Ж', 0x7FF, 0x800, U'€', 0xFFFD, 0xFFFF,
                                 0x10000, 0x1F600, 0x10FFFF};
  const size_t lengths[] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4};
  for (size_t i = 0; i < std::size(characters); ++i) {
    std::string text;
    script::AppendUtf8(text, characters[i]);
    const Utf8Char back = DecodeUtf8(text, 0);
    EXPECT_TRUE(back.ok) << std::hex << characters[i];
    EXPECT_EQ(back.c, characters[i]);
    EXPECT_EQ(back.length, lengths[i]) << std::hex << characters[i];
    EXPECT_EQ(text.size(), lengths[i]) << std::hex << characters[i];
  }
}

TEST(Cp1251, FromUtf8OnlyWhatItCanCarry) {
  struct Case {
    const char* name;
    std::string utf8;
    bool ok;
    std::string want;  // when ok
  } cases[] = {
      {"ASCII", "readme.txt", true, "readme.txt"},
      {"Russian", "Отчёт", true, "\xCE\xF2\xF7\xB8\xF2"},
      {"signs", "€ № —", true, "\x88 \xB9 \x97"},
      {"NUL", std::string("a\0b", 3), true, std::string("a\0b", 3)},
      {"no such character", "日本", false, ""},
      {"U+FFFD, which 0x98 does not stand for", "\xEF\xBF\xBD", false, ""},
      {"no UTF-8", "bad\xFF", false, ""},
      {"an overlong form", "\xC0\xAF", false, ""},
  };
  for (const Case& c : cases) {
    std::string have = "untouched";
    EXPECT_EQ(tools::Utf8ToCp1251(c.utf8, have), c.ok) << c.name;
    EXPECT_EQ(have, c.ok ? c.want : "untouched") << c.name;
  }
}

TEST(Cp1251, EveryAssignedByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    const char16_t u = script::Cp1251ToUnicode(static_cast<unsigned char>(b));
    if (b == 0x98) {
      EXPECT_EQ(u, 0) << "0x98 stands for no character";
      EXPECT_EQ(script::Cp1251ToUtf8("\x98"), "\xEF\xBF\xBD");
      continue;
    }
    EXPECT_EQ(script::UnicodeToCp1251(u), b) << std::hex << b;
    all += static_cast<char>(b);
  }
  EXPECT_EQ(script::UnicodeToCp1251(0x98), -1) << "a C1 control is no CP1251 byte";
  EXPECT_EQ(script::UnicodeToCp1251(0x1F600), -1);

  std::string back;
  ASSERT_TRUE(tools::Utf16ToCp1251(tools::Cp1251ToUtf16(all), back));
  EXPECT_EQ(back, all);
  // Text on its way to a terminal or a file name never carries a NUL:
  // Cp1251ToUtf8 makes it U+FFFD, so the way back starts at 0x01.
  back.clear();
  ASSERT_TRUE(tools::Utf8ToCp1251(script::Cp1251ToUtf8(all.substr(1)), back));
  EXPECT_EQ(back, all.substr(1));
  EXPECT_FALSE(tools::Utf16ToCp1251(u"A\xD83D\xDE00", back)) << "a pair is no CP1251 character";
}

TEST(Utf16, PairsJoinedLoneHalvesReplaced) {
  struct Case {
    const char* name;
    std::u16string input;
    std::string want;
  } cases[] = {
      {"ASCII", u"RULES", "RULES"},
      {"Cyrillic", u"ОТЧЁТ", "ОТЧЁТ"},
      {"a pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
      {"a lone high half", u"a\xD83D" u"b", "a\xEF\xBF\xBD" "b"},
      {"a lone low half", u"\xDE00", "\xEF\xBF\xBD"},
      {"two high halves", u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(tools::Utf16ToUtf8(c.input), c.want) << c.name;
}

TEST(JsonString, EscapesAndReplacesSoAnObjectStaysOneValidLine) {
  struct Case {
    const char* name;
    std::string input;
    std::string want;
  } cases[] = {
      {"plain", "setup.ini", R"("setup.ini")"},
      {"quote and backslash", R"(q"b\)", R"("q\"b\\")"},
      {"line ends and tab", "a\r\nb\tc", R"("a\r\nb\tc")"},
      {"other controls", "\x1b\x7f\xC2\x9B", R"("\u001b\u007f\u009b")"},
      {"UTF-8 as it is", "Отчёт € \xF0\x9F\x98\x80", "\"Отчёт € \xF0\x9F\x98\x80\""},
      {"a byte that is no UTF-8", "a\xFF" "b", "\"a\xEF\xBF\xBD" "b\""},
      {"a cut sequence is one U+FFFD", "\xE2\x82x", "\"\xEF\xBF\xBDx\""},
      {"a surrogate is three", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) EXPECT_EQ(tools::JsonString(c.input), c.want) << c.name;
}

TEST(Shown, ControlsEscapedStrayBytesShownAsBytes) {
  struct Case {
    const char* name;
    std::string (*show)(const std::string&);
    std::string input;
    std::string want;
  } cases[] = {
      {"CP1251 letters", tools::Shown, "\xCE\xF2\xF7\xB8\xF2", "Отчёт"},
      {"CP1251 escape", tools::Shown, "a\x1b[2J", R"(a\x1b[2J)"},
      {"CP1251 0x98", tools::Shown, "\x98", "\xEF\xBF\xBD"},
      {"UTF-8 as it is", tools::ShownUtf8, "Отчёт.txt", "Отчёт.txt"},
      {"UTF-8 escape", tools::ShownUtf8, "a\x1b[2J", R"(a\x1b[2J)"},
      {"UTF-8 C1 control", tools::ShownUtf8, "\xC2\x9B", R"(\x9b)"},
      {"UTF-8 turning text round", tools::ShownUtf8, "a\xE2\x80\xAE" "b", R"(a\u202eb)"},
      {"a stray byte", tools::ShownUtf8, "bad\xFF", "badÿ"},
      {"an overlong '/' is no slash", tools::ShownUtf8, "a\xC0\xAF" "b", "aÀ¯b"},
      {"an encoded surrogate", tools::ShownUtf8, "\xED\xA0\x80", "í\xC2\xA0\\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.show(c.input), c.want) << c.name;
  EXPECT_EQ(tools::ShownUtf16(u"\xD83D\xDE00\x202E\xDE00"), "\xF0\x9F\x98\x80\\u202e\xEF\xBF\xBD");
}

TEST(WindowsFold, NamesWindowsTakesForOne) {
  struct Case {
    const char* name;
    std::string a, b;  // CP1251
    bool one;
  } cases[] = {
      {"letter case", "ReadMe.TXT", "readme.txt", true},
      {"Cyrillic case", "\xCE\xF2\xF7\xB8\xF2", "\xEE\xF2\xF7\xB8\xF2", true},  // Отчёт, отчёт
      {"trailing dots and blanks", "notes. .", "NOTES", true},
      {"a leading blank counts", " notes", "notes", false},
      {"other letters", "a.txt", "b.txt", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tools::WindowsFold(c.a) == tools::WindowsFold(c.b), c.one) << c.name;
}

}  // namespace
