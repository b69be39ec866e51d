// Text between the installer and the system. Inside, every text is UTF-8;
// the system is called through its wide (UTF-16) functions only, and this
// is the one place where the two meet. Never the ANSI code page: a script
// means the same characters on every Windows.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace win {

// UTF-8 as the system takes it: zero-terminated UTF-16, alive as long as
// the object, so `CreateFileW(win::Wide(path), ...)` holds for the call.
// (A vector, not std::wstring: the installer needs no second string
// class, and every byte of the download counts.)
class Wide {
 public:
  explicit Wide(std::string_view utf8);
  operator const wchar_t*() const { return text_.data(); }  // NOLINT: made to be passed
  const wchar_t* c_str() const { return text_.data(); }
  wchar_t* data() { return text_.data(); }
  // In UTF-16 units, the terminating zero not counted.
  int size() const { return static_cast<int>(text_.size()) - 1; }

 private:
  std::vector<wchar_t> text_;
};

// UTF-16 from the system as UTF-8: `length` units, or up to the first
// zero when it is -1. (A lone surrogate, which no text of ours holds,
// comes out as the system writes it: U+FFFD since Vista.)
std::string Utf8(const wchar_t* text, int length = -1);

// A window's text, and replacing it.
std::string Text(HWND window);
void SetText(HWND window, const std::string& utf8);

}  // namespace win
