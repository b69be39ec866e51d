// Texts between the installer and the system: ANSI to UTF-16 and UTF-8, a
// window's text.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace win {

// From the system's ANSI code page (CP1251 for every shipped text), zero
// terminated. (Not std::wstring: the installer needs no second string
// class, and every byte of the download counts.)
std::vector<wchar_t> AnsiToWide(const std::string& text);

// From the system's ANSI code page to UTF-8.
std::string AnsiToUtf8(const std::string& text);

std::string WindowText(HWND window);

}  // namespace win
