// The application's one kind of message box: an error, with OK.
#pragma once

#include <windows.h>

#include <string>

namespace win {

// Waits until the user closes it. `owner` may be null (no window yet, or
// none shown). Text and title are UTF-8.
void ErrorBox(HWND owner, const std::string& text, const std::string& title);

}  // namespace win
