/*
 * Tests and folds single names as Windows reads them. WindowsNameProblem returns the first reason
 * it meets, checking bytes, then the ending, then device names; WindowsFold makes a key for
 * comparison.
 */
#include "windows_names.h"

#include "script/text_case.h"

namespace tools {
namespace {

bool IsDeviceName(const std::string& name) {
  // Windows takes "CON.txt" and "con .log" for the console as well: the
  // device is named by what comes before the first dot, blanks dropped.
  std::string stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  script::UpperInPlace(stem);
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* d : kDevices)
    if (stem == d) return true;
  // COM and LPT count only with exactly one digit after them: "com1.txt" has the stem COM1 and
  // matches, while "COM10" is five characters long and does not.
  return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
         stem[3] >= '0' && stem[3] <= '9';
}

}  // namespace

std::string WindowsNameProblem(const std::string& utf8) {
  if (utf8.empty()) return "an empty name";
  // Bytes of a multi-byte UTF-8 character are all 0x80 or above, so none of them can match these
  // ASCII tests.
  for (unsigned char c : utf8) {
    if (c < 0x20 || c == 0x7F) return "a control character, which Windows forbids in names";
    if (c == '|')
      return "'|', which Windows forbids in names and the script reads as a field's end";
    for (const char* p = "<>:\"/\\?*"; *p; ++p)
      if (c == static_cast<unsigned char>(*p))
        return std::string("'") + *p + "', which Windows forbids in names";
  }
  if (utf8.back() == ' ' || utf8.back() == '.')
    return "a trailing dot or blank, which Windows drops";
  if (IsDeviceName(utf8)) return "a device name Windows reserves";
  return {};
}

std::string WindowsFold(std::string utf8) {
  while (!utf8.empty() && (utf8.back() == '.' || utf8.back() == ' ')) utf8.pop_back();
  script::UpperInPlace(utf8);
  return utf8;
}

}  // namespace tools
