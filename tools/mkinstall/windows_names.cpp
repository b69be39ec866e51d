#include "windows_names.h"

#include "script/ansi_case.h"

namespace tools {
namespace {

bool IsDeviceName(const std::string& cp1251) {
  // Windows takes "CON.txt" and "con .log" for the console as well: the
  // device is named by what comes before the first dot, blanks dropped.
  std::string stem = cp1251.substr(0, cp1251.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  script::AnsiUpperInPlace(stem);
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* d : kDevices)
    if (stem == d) return true;
  return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
         stem[3] >= '0' && stem[3] <= '9';
}

}  // namespace

std::string WindowsNameProblem(const std::string& cp1251) {
  if (cp1251.empty()) return "an empty name";
  for (unsigned char c : cp1251) {
    if (c < 0x20 || c == 0x7F) return "a control character, which Windows forbids in names";
    if (c == '|')
      return "'|', which Windows forbids in names and the script reads as a field's end";
    for (const char* p = "<>:\"/\\?*"; *p; ++p)
      if (c == static_cast<unsigned char>(*p))
        return std::string("'") + *p + "', which Windows forbids in names";
  }
  if (cp1251.back() == ' ' || cp1251.back() == '.')
    return "a trailing dot or blank, which Windows drops";
  if (IsDeviceName(cp1251)) return "a device name Windows reserves";
  return {};
}

std::string WindowsFold(std::string cp1251) {
  while (!cp1251.empty() && (cp1251.back() == '.' || cp1251.back() == ' ')) cp1251.pop_back();
  script::AnsiUpperInPlace(cp1251);
  return cp1251;
}

}  // namespace tools
