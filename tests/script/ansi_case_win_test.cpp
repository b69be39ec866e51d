// The host's CP1251 table must map exactly as Windows does, or the host
// tools would read keys and resource names differently from the installer.
#include <windows.h>

#include <gtest/gtest.h>

#include "script/ansi_case.h"

namespace script {
namespace {

TEST(AnsiCaseWin, CodePageIs1251) { EXPECT_EQ(GetACP(), 1251u); }

TEST(AnsiCaseWin, HostTableEqualsCharLowerUpperBuffA) {
  for (int c = 0; c < 256; ++c) {
    char lower = static_cast<char>(c), upper = static_cast<char>(c);
    CharLowerBuffA(&lower, 1);
    CharUpperBuffA(&upper, 1);
    EXPECT_EQ(static_cast<unsigned char>(lower), Cp1251Lower(static_cast<unsigned char>(c)))
        << "lower of 0x" << std::hex << c;
    EXPECT_EQ(static_cast<unsigned char>(upper), Cp1251Upper(static_cast<unsigned char>(c)))
        << "upper of 0x" << std::hex << c;
  }
}

TEST(AnsiCaseWin, InPlaceUsesTheSystem) {
  std::string s = "R:\xC0\xE1\xA8\xB8z";  // R:Аб Ёё z
  AnsiLowerInPlace(s);
  EXPECT_EQ(s, "r:\xE0\xE1\xB8\xB8z");
  AnsiUpperInPlace(s);
  EXPECT_EQ(s, "R:\xC0\xC1\xA8\xA8Z");
}

}  // namespace
}  // namespace script
