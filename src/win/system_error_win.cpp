#include "win/system_error.h"

#include <windows.h>

#include "win/text.h"

namespace win {
namespace {

constexpr char kErrorCode[] = "код ошибки";

std::string ComErrorText(int32_t code) {
  const DWORD raw = static_cast<DWORD>(code);
  std::string text = SystemMessage(raw);
  // A Win32 error wrapped in an HRESULT (0x8007xxxx): not every system
  // keeps a message under the wrapped code, so ask for the plain one.
  if (text.empty() && HRESULT_FACILITY(raw) == FACILITY_WIN32) {
    text = SystemMessage(HRESULT_CODE(raw));
  }
  if (text.empty()) {
    text = "OLE error ";
    for (int shift = 28; shift >= 0; shift -= 4) text += "0123456789abcdef"[raw >> shift & 15];
  }
  return text;
}

}  // namespace

ComError::ComError(int32_t code) : install::Error(ComErrorText(code)), code_(code) {}

std::string SystemMessage(uint32_t code) {
  wchar_t buffer[1024];
  const DWORD len = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, buffer, sizeof buffer / sizeof *buffer, nullptr);
  return install::TidyReason(Utf8(buffer, static_cast<int>(len)));
}

std::string ErrorText(const std::string& action, const std::string& path, uint32_t code) {
  std::string reason = SystemMessage(code);
  if (reason.empty()) reason = std::string(kErrorCode) + " " + std::to_string(code);
  // Some messages leave a place for the file ("... for %1").
  const auto place = reason.find("%1");
  if (place != std::string::npos) reason.replace(place, 2, path);
  return install::FailureText(action, path, reason);
}

uint32_t LastError() { return GetLastError(); }

bool IsAlreadyExists(uint32_t code) {
  return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
}

void CheckHr(int32_t result) {
  if (FAILED(result)) throw ComError(result);
}

}  // namespace win
