#include "win/message_box.h"

#include "win/text.h"

namespace win {

// The box's answer can only be OK, so it is not looked at.
void ErrorBox(HWND owner, const std::string& text, const std::string& title) {
  MessageBoxW(owner, Wide(text), Wide(title), MB_OK | MB_ICONERROR);
}

}  // namespace win
