// Streams of codes written by hand, for the decoder's tests.
#pragma once

#include <cstdint>
#include <vector>

namespace lzwtest {

// Packs codes least significant bit first, each with its own width.
struct CodeWriter {
  std::vector<uint8_t> bytes;
  uint64_t bits = 0;
  void Put(uint32_t code, uint32_t width) {
    for (uint32_t i = 0; i < width; ++i, ++bits) {
      if (bits % 8 == 0) bytes.push_back(0);
      if (code >> i & 1) bytes.back() |= static_cast<uint8_t>(1u << (bits % 8));
    }
  }
};

// Writes codes with the widths a decoder uses, given the codes alone: it
// follows NextCode as the decoder does (no entry for the code after a
// ClearCode, none once the table is full).
struct StreamWriter {
  CodeWriter w;
  uint32_t next = 258;
  bool afterClear = false;
  uint32_t Width() const { return next < 512 ? 9 : next < 1024 ? 10 : next < 2048 ? 11 : 12; }
  StreamWriter& Code(uint32_t code) {
    w.Put(code, Width());
    if (afterClear) {
      afterClear = false;
    } else if (code == 256) {
      next = 258;
      afterClear = true;
    } else if (code != 257 && next < 4096) {
      ++next;
    }
    return *this;
  }
  std::vector<uint8_t> Bytes() const { return w.bytes; }
};

}  // namespace lzwtest
