/*
 * Puts failure messages together: FailureText tidies the reason, then Joined measures the pieces
 * and reserves once before appending them.
 */
#include "errors.h"

namespace install {

std::string Joined(std::initializer_list<std::string_view> pieces) {
  size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  std::string text;
  text.reserve(size);
  for (const std::string_view piece : pieces) text.append(piece.data(), piece.size());
  return text;
}

std::string FailureText(const std::string& action, const std::string& subject,
                        const std::string& reason) {
  const std::string r = TidyReason(reason);
  return r.empty() ? Joined({action, " ", subject}) : Joined({action, " ", subject, ": ", r});
}

std::string TidyReason(std::string reason) {
  while (!reason.empty()) {
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 letters, stop the trimming; "Denied.\r\n"
    // becomes "Denied".
    const unsigned char c = static_cast<unsigned char>(reason.back());
    if (c > 0x20 && c != '.') break;
    reason.pop_back();
  }
  return reason;
}

}  // namespace install
