// Conversions between the script's code page (CP1251) and UTF-8, for the
// tools that show scripts on a Linux terminal or write them from UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace script {

char16_t Cp1251ToUnicode(unsigned char b);  // 0 for the unassigned 0x98
std::string Cp1251ToUtf8(std::string_view text);
// False when text is not UTF-8 or holds a character CP1251 lacks.
bool Utf8ToCp1251(std::string_view text, std::string& out);

}  // namespace script
