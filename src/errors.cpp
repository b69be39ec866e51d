#include "errors.h"

namespace install {

std::string FailureText(const std::string& action, const std::string& subject,
                        const std::string& reason) {
  std::string text = action + " " + subject;
  const std::string r = TidyReason(reason);
  if (!r.empty()) text += ": " + r;
  return text;
}

std::string TidyReason(std::string reason) {
  while (!reason.empty()) {
    const unsigned char c = static_cast<unsigned char>(reason.back());
    if (c > 0x20 && c != '.') break;
    reason.pop_back();
  }
  return reason;
}

}  // namespace install
