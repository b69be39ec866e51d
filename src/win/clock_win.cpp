/*
 * Copies the system's local time into plain numbers, without weekday or milliseconds, and passes
 * on its tick count.
 */
#include "win/clock.h"

#include <windows.h>

namespace win {

LocalTime LocalNow() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return LocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

uint32_t TickMilliseconds() { return GetTickCount(); }

}  // namespace win
