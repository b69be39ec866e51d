// The script's code page (CP1251) and Unicode both ways, and UTF-8, for
// the tools that read and write scripts on Linux.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace script {

char16_t Cp1251ToUnicode(unsigned char b);  // 0 for the unassigned 0x98
// The byte that stands for `c`; -1 when CP1251 has none.
int UnicodeToCp1251(char32_t c);
std::string Cp1251ToUtf8(std::string_view text);

// Appends `c` (at most U+10FFFF) to `out` in UTF-8.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace script
