#include "wizard/message_box_text.h"

#include "script/ansi_case.h"

namespace wizard {

std::string ApplicationTitle(const std::string& exePath) {
  std::string name = exePath.substr(exePath.find_last_of("\\/") + 1);
  name = name.substr(0, name.find('.'));
  if (name.size() > 1) {
    std::string rest = name.substr(1);
    script::AnsiLowerInPlace(rest);
    name = name.substr(0, 1) + rest;
  }
  return name;
}

std::string WithFullStop(const std::string& message) {
  // Compared as bytes: every Cyrillic letter of CP1251 lies above 0x7F and
  // so gets its full stop like a Latin one.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
    return message + ".";
  }
  return message;
}

}  // namespace wizard
