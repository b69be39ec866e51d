#include "wizard/message_box_text.h"

#include "script/text_case.h"
#include "script/unicode.h"

namespace wizard {

std::string ApplicationTitle(const std::string& exePath) {
  std::string name = exePath.substr(exePath.find_last_of("\\/") + 1);
  name = name.substr(0, name.find('.'));
  if (name.empty()) return name;
  // From the second character on, which need not be the second byte.
  const size_t first = script::DecodeUtf8(name, 0).length;
  std::string rest = name.substr(first);
  script::LowerInPlace(rest);
  return name.substr(0, first) + rest;
}

std::string WithFullStop(const std::string& message) {
  // Compared as bytes: every byte of a character beyond ASCII lies above
  // 0x7F, so a Cyrillic letter gets its full stop like a Latin one.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
    return message + ".";
  }
  return message;
}

}  // namespace wizard
