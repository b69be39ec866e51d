// The text helpers mkinstall's commands share: the codec between UTF-8,
// CP1251 and UTF-16, the JSON string writer, the terminal's escaping and
// its columns, and Windows' fold of names.
#include "text_codec.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "display_width.h"
#include "json.h"
#include "script/cp1251.h"
#include "shown.h"
#include "windows_names.h"

namespace {

// Conversion is all or nothing: one character without a CP1251 byte, or one malformed sequence,
// makes it return false and leave the output string alone. So have starts as "untouched" and must
// still read so after a failed row.
TEST(Cp1251, FromUtf8OnlyWhatItCanCarry) {
  struct Case {
    const char* name;
    // A std::string, since the NUL row needs its length given: taken from a plain literal, "a\0b"
    // would end after the a.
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

// Takes each byte there and back by itself, gathering all but 0x98, then sends those 255 bytes
// through UTF-8 as one string. That string begins with a NUL, so the conversions must go by
// length.
TEST(Cp1251, EveryAssignedByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    const char16_t u = script::Cp1251ToUnicode(static_cast<unsigned char>(b));
    if (b == 0x98) {
      // Read as Windows reads it, and never written: a C1 control is
      // better said in UTF-8.
      EXPECT_EQ(u, 0x98) << "0x98 reads as U+0098";
      EXPECT_EQ(script::Cp1251ToUtf8("\x98"), "\xC2\x98");
      continue;
    }
    // The result must hold more than a byte's range: -1 means no such character, while 0xFF is a
    // real answer.
    EXPECT_EQ(script::UnicodeToCp1251(u), b) << std::hex << b;
    all += static_cast<char>(b);
  }
  EXPECT_EQ(script::UnicodeToCp1251(0x98), -1) << "a C1 control is no CP1251 byte";
  EXPECT_EQ(script::UnicodeToCp1251(0x1F600), -1);

  std::string back;
  ASSERT_TRUE(tools::Utf8ToCp1251(script::Cp1251ToUtf8(all), back));
  EXPECT_EQ(back, all);
  // And through UTF-16, the resource names' form.
  const std::string utf8 = script::Cp1251ToUtf8(all);
  EXPECT_EQ(tools::Utf16ToUtf8(tools::Utf8ToUtf16(utf8)), utf8);
  EXPECT_FALSE(tools::Utf8ToCp1251("A\xF0\x9F\x98\x80", back)) << "a pair is no CP1251 character";
}

TEST(Utf16, FromUtf8WithPairsAndMeasured) {
  struct Case {
    const char* name;
    std::string utf8;
    std::u16string want;
  } cases[] = {
      {"ASCII", "RULES", u"RULES"},
      {"Cyrillic", "ОТЧЁТ", u"ОТЧЁТ"},
      {"Japanese", "日本", u"日本"},
      {"beyond the BMP, a pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
      {"a byte that is no UTF-8", "a\xFF", u"a\xFFFD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tools::Utf8ToUtf16(c.utf8), c.want) << c.name;
    // Counted in UTF-16 units, in step with the real conversion: the four bytes of U+1F600 count
    // 2, and "a\xFF" counts 2 because the stray byte becomes one U+FFFD.
    EXPECT_EQ(tools::Utf16Length(c.utf8), c.want.size()) << c.name;
    EXPECT_TRUE(tools::IsWholeUtf16(c.want)) << c.name;
  }
  // The literal is split because a hex escape takes every hex digit after it, so the b would join
  // \xD83D.
  EXPECT_FALSE(tools::IsWholeUtf16(u"a\xD83D" u"b"));
  EXPECT_FALSE(tools::IsWholeUtf16(u"\xDE00"));
  EXPECT_TRUE(tools::IsWholeUtf16(u"\xFFFD"));
}

// A high half joins only the low half right after it. In D83D D83D DE00 the first meets another
// high half and becomes U+FFFD, while the second still joins DE00 into U+1F600.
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

// E2 82 begins a valid sequence, so cut short it yields one U+FFFD and the x after it survives. ED
// A0 80 yields three, because A0 can never follow ED and each byte fails alone.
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

// Shown takes UTF-8, so the CP1251 rows are decoded in the table first. An invalid byte appears as
// the character of the same number, not as U+FFFD: ED A0 80 gives í, then U+00A0, then the escape
// \x80, since U+0080 is a control.
TEST(Shown, ControlsEscapedStrayBytesShownAsBytes) {
  struct Case {
    const char* name;
    std::string (*show)(const std::string&);
    std::string input;
    std::string want;
  } cases[] = {
      {"CP1251 letters, decoded", tools::Shown, script::Cp1251ToUtf8("\xCE\xF2\xF7\xB8\xF2"), "Отчёт"},
      {"CP1251 escape, decoded", tools::Shown, script::Cp1251ToUtf8("a\x1b[2J"), R"(a\x1b[2J)"},
      {"CP1251 0x98, decoded: a C1 control", tools::Shown, script::Cp1251ToUtf8("\x98"), R"(\x98)"},
      {"UTF-8 as it is", tools::Shown, "Отчёт.txt", "Отчёт.txt"},
      {"UTF-8 escape", tools::Shown, "a\x1b[2J", R"(a\x1b[2J)"},
      {"UTF-8 C1 control", tools::Shown, "\xC2\x9B", R"(\x9b)"},
      {"UTF-8 turning text round", tools::Shown, "a\xE2\x80\xAE" "b", R"(a\u202eb)"},
      {"a stray byte", tools::Shown, "bad\xFF", "badÿ"},
      {"an overlong '/' is no slash", tools::Shown, "a\xC0\xAF" "b", "aÀ¯b"},
      {"an encoded surrogate", tools::Shown, "\xED\xA0\x80", "í\xC2\xA0\\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.show(c.input), c.want) << c.name;
  EXPECT_EQ(tools::ShownUtf16(u"\xD83D\xDE00\x202E\xDE00"), "\xF0\x9F\x98\x80\\u202e\xEF\xBF\xBD");
}

// Rows compare two folds with each other, so the folded form itself is left open. The Kelvin sign
// U+212A, which Unicode folds to k, must stay apart here. Dots and blanks go from the end however
// mixed: "notes. ." loses all three.
TEST(WindowsFold, NamesWindowsTakesForOne) {
  struct Case {
    const char* name;
    std::string a, b;
    bool one;
  } cases[] = {
      {"letter case", "ReadMe.TXT", "readme.txt", true},
      {"Cyrillic case", "Отчёт", "отчёт", true},
      {"Latin-1 case", "Café.txt", "CAFÉ.TXT", true},
      {"Greek case", "Λόγος", "λόγος", true},
      {"fullwidth case", "Ａ.txt", "ａ.txt", true},
      {"no case in Japanese", "日本.txt", "日本.TXT", true},
      {"a fullwidth letter is not its ASCII twin", "Ａ.txt", "A.txt", false},
      {"the Kelvin sign is not K", "\xE2\x84\xAA.txt", "k.txt", false},
      {"trailing dots and blanks", "notes. .", "NOTES", true},
      {"a leading blank counts", " notes", "notes", false},
      {"other letters", "a.txt", "b.txt", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tools::WindowsFold(c.a) == tools::WindowsFold(c.b), c.one) << c.name;
}

// An invalid byte takes one column and a Japanese character two, so "日本.txt" is 2 + 2 + 4 = 8.
TEST(DisplayWidth, ColumnsNotBytes) {
  struct Case {
    const char* name;
    std::string text;
    size_t width;
  } cases[] = {
      {"ASCII", "readme.txt", 10},
      {"Cyrillic, two bytes a letter", "Отчёт.txt", 9},
      {"Latin-1", "café", 4},
      {"Japanese, two columns a character", "日本.txt", 8},
      {"fullwidth", "ＡＢ", 4},
      {"a combining mark takes none", "e\xCC\x81", 1},
      {"an emoji beyond the BMP", "\xF0\x9F\x98\x80", 2},
      {"a byte that is no UTF-8", "a\xFF", 2},
      {"empty", "", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(tools::DisplayWidth(c.text), c.width) << c.name;
  // Padding counts columns: 日本 already fills 4 of 6, so two blanks follow. Text wider than the
  // field comes back whole.
  EXPECT_EQ(tools::PadRight("日本", 6), "日本  ");
  EXPECT_EQ(tools::PadRight("Отчёт", 7), "Отчёт  ");
  EXPECT_EQ(tools::PadRight("wider", 2), "wider");
  EXPECT_EQ(tools::PadLeft("日", 4), "  日");
}

}  // namespace
