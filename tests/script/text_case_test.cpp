// The one case mapping of the installer and mkinstall, on its own: what
// the ANSI calls did to CP1251 on a Russian system, and Windows' mapping
// of the other letters.
#include "script/text_case.h"

#include <gtest/gtest.h>

#include <string>

#include "script/cp1251.h"
#include "script/unicode.h"

namespace script {
namespace {

// The case pairs of CP1251 as Windows maps them with its ANSI calls on a
// Russian system: the two Latin and the two Cyrillic runs and the letters
// outside them. Every other byte has no case.
struct BytePair {
  unsigned char upper, lower;
};
constexpr BytePair kCp1251Pairs[] = {
    {0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D},
    {0x8E, 0x9E}, {0x8F, 0x9F}, {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4},
    {0xA8, 0xB8}, {0xAA, 0xBA}, {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE},
};

unsigned char ByteUpper(unsigned char b) {
  if (b >= 'a' && b <= 'z') return b - 32;
  if (b >= 0xE0) return b - 32;
  for (const BytePair& p : kCp1251Pairs)
    if (p.lower == b) return p.upper;
  return b;
}

unsigned char ByteLower(unsigned char b) {
  if (b >= 'A' && b <= 'Z') return b + 32;
  if (b >= 0xC0 && b <= 0xDF) return b + 32;
  for (const BytePair& p : kCp1251Pairs)
    if (p.upper == b) return p.lower;
  return b;
}

TEST(TextCase, EqualsTheAnsiMappingOnEveryCp1251Character) {
  for (int b = 0; b < 256; ++b) {
    const char32_t c = Cp1251ToUnicode(static_cast<unsigned char>(b));
    EXPECT_EQ(UnicodeToCp1251(UpperOf(c)),
              b == 0x98 ? -1 : ByteUpper(static_cast<unsigned char>(b)))
        << "upper of 0x" << std::hex << b;
    EXPECT_EQ(UnicodeToCp1251(LowerOf(c)),
              b == 0x98 ? -1 : ByteLower(static_cast<unsigned char>(b)))
        << "lower of 0x" << std::hex << b;
  }
}

TEST(TextCase, Letters) {
  struct Case {
    const char* name;
    std::string text, upper, lower;
  } cases[] = {
      {"ASCII", "Readme.TXT 09_-", "README.TXT 09_-", "readme.txt 09_-"},
      {"Cyrillic", "Отчёт Ґанок Їжак", "ОТЧЁТ ҐАНОК ЇЖАК", "отчёт ґанок їжак"},
      {"Latin-1", "café ÀÉÎ ÿ", "CAFÉ ÀÉÎ Ÿ", "café àéî ÿ"},
      {"Greek, final sigma kept", "Λόγος", "ΛΌΓΟς", "λόγος"},
      {"micro sign, sharp s, dotless i stay", "µßı", "µßı", "µßı"},
      {"a case of another length", "ⱥȺ", "ȺȺ", "ⱥⱥ"},
      {"fullwidth", "Ａｂ", "ＡＢ", "ａｂ"},
      {"no case", "日本 データ 123", "日本 データ 123", "日本 データ 123"},
      {"beyond the BMP nothing changes", "\xF0\x90\x90\xA8\xF0\x90\x90\x80",
       "\xF0\x90\x90\xA8\xF0\x90\x90\x80", "\xF0\x90\x90\xA8\xF0\x90\x90\x80"},
      {"a byte that is no UTF-8 stays",
       "a\xFF"
       "b",
       "A\xFF"
       "B",
       "a\xFF"
       "b"},
  };
  for (const Case& c : cases) {
    std::string upper = c.text, lower = c.text;
    UpperInPlace(upper);
    LowerInPlace(lower);
    EXPECT_EQ(upper, c.upper) << c.name;
    EXPECT_EQ(lower, c.lower) << c.name;
  }
}

TEST(TextCase, HasCase) {
  EXPECT_TRUE(HasCase(U'a'));
  EXPECT_TRUE(HasCase(U'Ж'));
  EXPECT_TRUE(HasCase(U'é'));
  EXPECT_FALSE(HasCase(U'1'));
  EXPECT_FALSE(HasCase(U'日'));
  EXPECT_FALSE(HasCase(U'µ'));
  EXPECT_FALSE(HasCase(0x10428));
}

}  // namespace
}  // namespace script
