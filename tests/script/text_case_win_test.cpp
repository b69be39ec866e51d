// The portable case mapping and the CP1251 table must be Windows' own, or
// the host tools would read keys, resource names and sub-folders
// differently from the installer. Compared here with the system's calls:
// the ANSI ones on the Russian code page the product has always run on,
// the wide ones everywhere.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "script/cp1251.h"
#include "script/text_case.h"

namespace script {
namespace {

TEST(TextCaseWin, CodePageIs1251) { EXPECT_EQ(GetACP(), 1251u); }

// What CharLowerBuffA and CharUpperBuffA did to every CP1251 byte, the
// portable mapping does to the character it decodes to.
TEST(TextCaseWin, EqualsCharLowerUpperBuffAOnCp1251) {
  for (int c = 0; c < 256; ++c) {
    if (c == 0x98) continue;  // no character, no case
    char lower = static_cast<char>(c), upper = static_cast<char>(c);
    CharLowerBuffA(&lower, 1);
    CharUpperBuffA(&upper, 1);
    const char32_t u = Cp1251ToUnicode(static_cast<unsigned char>(c));
    EXPECT_EQ(static_cast<unsigned char>(lower), UnicodeToCp1251(LowerOf(u)))
        << "lower of 0x" << std::hex << c;
    EXPECT_EQ(static_cast<unsigned char>(upper), UnicodeToCp1251(UpperOf(u)))
        << "upper of 0x" << std::hex << c;
  }
}

TEST(TextCaseWin, Cp1251TableIsMultiByteToWideChar) {
  for (int c = 0; c < 256; ++c) {
    const char b = static_cast<char>(c);
    wchar_t w = 0;
    ASSERT_EQ(MultiByteToWideChar(1251, 0, &b, 1, &w, 1), 1);
    EXPECT_EQ(static_cast<char16_t>(w), Cp1251ToUnicode(static_cast<unsigned char>(c)))
        << "byte 0x" << std::hex << c;
  }
}

// Over the CP1251 repertoire, and then over the whole BMP, which the
// packager's fold of names and the installer's sub-folders rely on.
TEST(TextCaseWin, EqualsCharLowerUpperBuffW) {
  auto compare = [](char32_t c) {
    wchar_t lower = static_cast<wchar_t>(c), upper = static_cast<wchar_t>(c);
    CharLowerBuffW(&lower, 1);
    CharUpperBuffW(&upper, 1);
    EXPECT_EQ(static_cast<char32_t>(lower), LowerOf(c)) << "lower of U+" << std::hex << c;
    EXPECT_EQ(static_cast<char32_t>(upper), UpperOf(c)) << "upper of U+" << std::hex << c;
  };
  for (int b = 1; b < 256; ++b) compare(Cp1251ToUnicode(static_cast<unsigned char>(b)));
  for (char32_t c = 1; c < 0x10000; ++c)
    if (c < 0xD800 || c >= 0xE000) compare(c);
}

TEST(TextCaseWin, InPlaceOnUtf8) {
  std::string s = "R:АбЁё z";
  LowerInPlace(s);
  EXPECT_EQ(s, "r:абёё z");
  UpperInPlace(s);
  EXPECT_EQ(s, "R:АБЁЁ Z");
}

}  // namespace
}  // namespace script
