/*
 * Sends each beep to the hook set last, or to PlatformBeep while none is set.
 */
#include "lzw/beep.h"

namespace lzw {
namespace {
BeepFn gHook = nullptr;
}  // namespace

BeepFn SetBeepHook(BeepFn fn) {
  // Never null, so the caller can call it or reinstall it.
  BeepFn old = gHook ? gHook : PlatformBeep;
  gHook = fn;
  return old;
}

void SoundBeep(unsigned frequency, unsigned milliseconds) {
  (gHook ? gHook : PlatformBeep)(frequency, milliseconds);
}

}  // namespace lzw
