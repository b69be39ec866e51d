// The compressor: plain greedy LZW. Each step extends the current match by
// one byte while the dictionary holds the extension; otherwise it writes the
// match's code and enters match + byte. The code widths follow the decoder,
// which makes its entries one code later than we do: the code right after a
// ClearCode makes none, so the decoder's NextCode (and with it the width)
// lags ours by one from then on. When our dictionary reaches 4096 codes we
// write ClearCode, which the decoder reads as a 12-bit code at NextCode 4095
// and so never makes entry 4095.
#include <cstring>

#include "lzw/lzw.h"

namespace lzw {
namespace {

constexpr uint32_t kClearCode = 256;
constexpr uint32_t kEndCode = 257;
constexpr uint32_t kFirstFree = 258;
constexpr uint32_t kTableSize = 4096;

// Open addressing over (prefix code, byte): at most 3838 live entries in
// 8192 slots. A slot holds key << 12 | code; 0 is free (a real entry has a
// code of 258 or more).
constexpr int kHashBits = 13;
constexpr uint32_t kHashMask = (1u << kHashBits) - 1;

inline uint32_t Slot(uint32_t key) { return (key * 0x9E3779B1u) >> (32 - kHashBits); }

class BitWriter {
 public:
  explicit BitWriter(uint8_t* out) : out_(out), start_(out) {}
  void Put(uint32_t code, uint32_t width) {
    acc_ |= uint64_t(code) << bits_;
    bits_ += width;
    if (bits_ >= 32) {
      uint32_t low = static_cast<uint32_t>(acc_);
      uint8_t b[4] = {uint8_t(low), uint8_t(low >> 8), uint8_t(low >> 16), uint8_t(low >> 24)};
      std::memcpy(out_, b, 4);
      out_ += 4;
      acc_ >>= 32;
      bits_ -= 32;
    }
  }
  // Zero bits to the end of the last byte.
  size_t Finish() {
    while (bits_ > 0) {
      *out_++ = static_cast<uint8_t>(acc_);
      acc_ >>= 8;
      bits_ = bits_ > 8 ? bits_ - 8 : 0;
    }
    return static_cast<size_t>(out_ - start_);
  }

 private:
  uint8_t* out_;
  uint8_t* start_;
  uint64_t acc_ = 0;
  uint32_t bits_ = 0;
};

}  // namespace

tabyte Compress(const uint8_t* data, size_t size) {
  tabyte out;
  if (size == 0) return out;
  // Every code stands for at least one byte and takes at most 12 bits.
  out.resize(size + size / 2 + size / 256 + 64);
  BitWriter w(out.data());

  uint32_t table[1u << kHashBits];
  std::memset(table, 0, sizeof table);
  uint32_t next = kFirstFree;     // our next entry
  uint32_t decNext = kFirstFree;  // the decoder's NextCode when it reads the next code
  uint32_t width = 9;             // the decoder's width at decNext
  bool firstAfterClear = true;

  auto emit = [&](uint32_t code) {
    w.Put(code, width);
    if (firstAfterClear) {
      firstAfterClear = false;
      return;
    }
    ++decNext;
    if (decNext == 512 || decNext == 1024 || decNext == 2048) ++width;
  };

  w.Put(kClearCode, 9);
  uint32_t match = data[0];
  for (size_t i = 1; i < size; ++i) {
    uint32_t c = data[i];
    uint32_t key = match << 8 | c;
    uint32_t h = Slot(key);
    uint32_t e;
    while ((e = table[h]) != 0 && (e >> 12) != key) h = (h + 1) & kHashMask;
    if (e != 0) {
      match = e & 0xFFF;
      continue;
    }
    emit(match);
    table[h] = key << 12 | next;
    if (++next == kTableSize) {
      w.Put(kClearCode, width);
      std::memset(table, 0, sizeof table);
      next = decNext = kFirstFree;
      width = 9;
      firstAfterClear = true;
    }
    match = c;
  }
  emit(match);
  w.Put(kEndCode, width);
  out.resize(w.Finish());
  return out;
}

}  // namespace lzw
