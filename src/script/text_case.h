// Upper- and lower-casing of UTF-8 text as Windows maps letters: one
// portable mapping, the same in the installer and in mkinstall, that
// equals CharUpperBuffW / CharLowerBuffW (and so, on every CP1251
// character, what the ANSI calls did on a Russian system). A letter maps
// only where its two cases map to each other, one UTF-16 unit to one: the
// micro sign, the dotless i and the Kelvin sign stay as they are, and
// nothing beyond the BMP changes.
#pragma once

#include <string>

namespace script {

char32_t UpperOf(char32_t c);
char32_t LowerOf(char32_t c);
// `c` is one of a pair of cases.
bool HasCase(char32_t c);

// A byte that starts no UTF-8 character is left as it is.
void LowerInPlace(std::string& utf8);
void UpperInPlace(std::string& utf8);

}  // namespace script
