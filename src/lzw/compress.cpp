#include "lzw/lzw.h"

namespace lzw {

tabyte Compress(const uint8_t* data, size_t size) { return {}; }

}  // namespace lzw
