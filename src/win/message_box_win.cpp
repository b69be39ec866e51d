#include "win/message_box.h"

#include "win/text.h"

namespace win {

// The box's answer can only be OK, so it is not looked at.
void ErrorBox(HWND owner, const std::string& text, const std::string& title) {
  MessageBoxW(owner, Wide(text), Wide(title), MB_OK | MB_ICONERROR);
}

// No is the default: a hurried Enter leaves the work going.
bool QuestionBox(HWND owner, const std::string& text, const std::string& title) {
  return MessageBoxW(owner, Wide(text), Wide(title), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) ==
         IDYES;
}

}  // namespace win
