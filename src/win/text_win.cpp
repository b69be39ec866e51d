/*
 * Each conversion asks the system for the length first, then fills a buffer of that size; window
 * text goes through the same conversions.
 */
#include "win/text.h"

namespace win {

Wide::Wide(std::string_view utf8) {
  const int bytes = static_cast<int>(utf8.size());
  const int len = bytes ? MultiByteToWideChar(CP_UTF8, 0, utf8.data(), bytes, nullptr, 0) : 0;
  // Given a byte count, the system writes no terminator, so the extra unit supplies it: "abc"
  // takes four units and size() says 3.
  text_.assign(static_cast<size_t>(len > 0 ? len : 0) + 1, L'\0');
  if (len > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), bytes, text_.data(), len);
}

std::string Utf8(const wchar_t* text, int length) {
  if (length < 0) length = lstrlenW(text);
  if (length == 0) return std::string();
  const int len = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(len > 0 ? len : 0), '\0');
  if (len > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), len, nullptr, nullptr);
  return utf8;
}

std::string Text(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::vector<wchar_t> text(static_cast<size_t>(length) + 1, L'\0');
  // The limit passed in counts the terminating zero, the returned length does not.
  const int got = GetWindowTextW(window, text.data(), length + 1);
  return Utf8(text.data(), got > 0 ? got : 0);
}

void SetText(HWND window, const std::string& utf8) { SetWindowTextW(window, Wide(utf8)); }

}  // namespace win
