// The script's code page (CP1251) to UTF-8, for the tools that show
// scripts on a Linux terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace script {

char16_t Cp1251ToUnicode(unsigned char b);  // 0 for the unassigned 0x98
std::string Cp1251ToUtf8(std::string_view text);

}  // namespace script
