// The application's message boxes: an error, with OK; a question, yes or no.
#pragma once

#include <windows.h>

#include <string>

namespace win {

// Waits until the user closes it. `owner` may be null (no window yet, or
// none shown). Text and title are UTF-8.
void ErrorBox(HWND owner, const std::string& text, const std::string& title);

// A question with Yes and No; true for Yes. Waits for the answer.
bool QuestionBox(HWND owner, const std::string& text, const std::string& title);

}  // namespace win
