// The decoder's one audible signal, a 440 Hz beep of 500 ms for each code
// above NextCode. On Windows it is Beep(); on the host it is silent. Tests
// swap the sound for a recorder.
#pragma once

namespace lzw {

using BeepFn = void (*)(unsigned frequency, unsigned milliseconds);

// Installs fn (nullptr restores the platform's beep) and returns the
// previous hook.
BeepFn SetBeepHook(BeepFn fn);

void SoundBeep(unsigned frequency, unsigned milliseconds);

// The platform's own beep (beep_win.cpp / beep_host.cpp).
void PlatformBeep(unsigned frequency, unsigned milliseconds);

}  // namespace lzw
