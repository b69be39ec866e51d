#include "win/text.h"

namespace win {

std::vector<wchar_t> AnsiToWide(const std::string& text) {
  const int len =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::vector<wchar_t> wide(static_cast<size_t>(len > 0 ? len : 0) + 1, L'\0');
  if (len > 0) {
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), len);
  }
  return wide;
}

std::string AnsiToUtf8(const std::string& text) {
  const std::vector<wchar_t> wide = AnsiToWide(text);
  const int units = static_cast<int>(wide.size()) - 1;
  const int len = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(len > 0 ? len : 0), '\0');
  if (len > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, utf8.data(), len, nullptr, nullptr);
  return utf8;
}

std::string WindowText(HWND window) {
  const int length = GetWindowTextLengthA(window);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  const int got = GetWindowTextA(window, text.data(), length + 1);
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

}  // namespace win
