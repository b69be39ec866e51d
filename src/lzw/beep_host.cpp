#include "lzw/beep.h"

namespace lzw {

// The host tools decode in batches; a damaged stream is reported through
// DecodeReport there, so the host stays quiet.
void PlatformBeep(unsigned, unsigned) {}

}  // namespace lzw
