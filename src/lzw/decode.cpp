#include "lzw/lzw.h"

namespace lzw {

int32_t DeLZW(const tabyte& Src, int32_t SrcLen, tabyte& Dst, DecodeReport* report) {
  Dst.clear();
  return 0;
}

}  // namespace lzw
