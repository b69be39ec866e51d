// Unicode back to CP1251, which only the packager asks for. In a file of
// its own: the installer never calls it, so it does not link it, nor what
// its table made on first use brings along, the guard of a function's
// static and with it the threads library (some 30 KB of every installer).
#include <vector>

#include "script/cp1251.h"

namespace script {

// The byte table turned round once, on first use: every character of the
// Basic Multilingual Plane has its slot, so a lookup costs the same
// however many names an installer holds. U+0098, a C1 control, is left
// out: what a script means by it is better said in UTF-8.
int UnicodeToCp1251(char32_t c) {
  static const std::vector<int16_t> toByte = [] {
    std::vector<int16_t> t(0x10000, -1);
    for (int b = 0; b < 256; ++b)
      if (b != 0x98) t[Cp1251ToUnicode(static_cast<unsigned char>(b))] = static_cast<int16_t>(b);
    return t;
  }();
  return c < 0x10000 ? toByte[c] : -1;
}

}  // namespace script
