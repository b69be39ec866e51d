/*
 * Plays tones through Win32 Beep, which blocks the calling thread until the sound ends.
 */
#include <windows.h>

#include "lzw/beep.h"

namespace lzw {

void PlatformBeep(unsigned frequency, unsigned milliseconds) {
  Beep(static_cast<DWORD>(frequency), static_cast<DWORD>(milliseconds));
}

}  // namespace lzw
