#include <windows.h>

#include <cstdio>

#include "shell/shell_link.h"
#include "shell/system_text.h"

namespace shell {

namespace {

std::string MessageFromSystem(DWORD code) {
  char buffer[1024];
  DWORD len = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, buffer, sizeof buffer, nullptr);
  std::string text(buffer, len);
  // The system ends its messages with a full stop and a line break; the
  // message box puts its own full stop, so both go.
  while (!text.empty() &&
         (static_cast<unsigned char>(text.back()) <= 0x20 || text.back() == '.')) {
    text.pop_back();
  }
  return text;
}

std::string OleErrorText(int32_t code) {
  const DWORD raw = static_cast<DWORD>(code);
  std::string text = MessageFromSystem(raw);
  // A Win32 error wrapped in an HRESULT (0x8007xxxx): not every system
  // keeps a message under the wrapped code, so ask for the plain one.
  if (text.empty() && HRESULT_FACILITY(raw) == FACILITY_WIN32) {
    text = MessageFromSystem(HRESULT_CODE(raw));
  }
  if (text.empty()) {
    char fallback[32];
    std::snprintf(fallback, sizeof fallback, "OLE error %.8x", static_cast<unsigned>(raw));
    text = fallback;
  }
  return text;
}

}  // namespace

std::string SystemMessage(uint32_t code) { return MessageFromSystem(code); }

EOleSysError::EOleSysError(int32_t code) : install::Error(OleErrorText(code)), code_(code) {}

}  // namespace shell
