// CP1251, the code page scripts are written in unless they carry the
// UTF-8 mark: its bytes and Unicode both ways. The table is the format's,
// never the system's ANSI code page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace script {

char16_t Cp1251ToUnicode(unsigned char b);
// The byte that stands for `c`; -1 when CP1251 has none.
int UnicodeToCp1251(char32_t c);
// Every byte as its character, a NUL as a NUL.
std::string Cp1251ToUtf8(std::string_view text);

}  // namespace script
