#include "win/system_error.h"

#include <windows.h>

#include "errors.h"

namespace win {
namespace {

// "код ошибки"
constexpr char kErrorCode[] = "\xEA\xEE\xE4 \xEE\xF8\xE8\xE1\xEA\xE8";

}  // namespace

std::string SystemMessage(uint32_t code) {
  char buffer[1024];
  const DWORD len = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, buffer, sizeof buffer, nullptr);
  return install::TidyReason(std::string(buffer, len));
}

std::string ErrorText(const std::string& action, const std::string& path, uint32_t code) {
  std::string reason = SystemMessage(code);
  if (reason.empty()) reason = std::string(kErrorCode) + " " + std::to_string(code);
  // Some messages leave a place for the file ("... for %1").
  const auto place = reason.find("%1");
  if (place != std::string::npos) reason.replace(place, 2, path);
  return install::FailureText(action, path, reason);
}

}  // namespace win
