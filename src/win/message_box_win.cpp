#include "win/message_box.h"

namespace win {

// The box's answer can only be OK, so it is not looked at.
void ErrorBox(HWND owner, const std::string& text, const std::string& title) {
  MessageBoxA(owner, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace win
