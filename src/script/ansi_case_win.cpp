/*
 * Windows recases the string within its own buffer, its size unchanged.
 */
#include <windows.h>

#include "script/ansi_case.h"

namespace script {

void AnsiLowerInPlace(std::string& s) {
  // The explicit length carries the conversion past embedded NULs.
  if (!s.empty()) CharLowerBuffA(s.data(), static_cast<DWORD>(s.size()));
}

void AnsiUpperInPlace(std::string& s) {
  if (!s.empty()) CharUpperBuffA(s.data(), static_cast<DWORD>(s.size()));
}

}  // namespace script
