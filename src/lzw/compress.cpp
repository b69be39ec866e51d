// The compressor: plain greedy LZW. Each step extends the current match by
// one byte while the dictionary holds the extension; otherwise it writes the
// match's code and enters match + byte. The code widths follow the decoder,
// which makes its entries one code later than we do: the code right after a
// ClearCode makes none, so the decoder's NextCode (and with it the width)
// lags ours by one from then on. When our dictionary reaches 4096 codes we
// write ClearCode, which the decoder reads as a 12-bit code at NextCode 4095
// and so never makes entry 4095.
#include <cstring>

#include "lzw/format.h"
#include "lzw/lzw.h"

namespace lzw {
namespace {

// Open addressing over (prefix code, byte): at most 3838 live entries in
// 16384 slots, so few collisions, and 64 KB stay in cache. Each byte's
// lookup waits for the one before it, so the chain's latency is the speed:
// a small table of each code's extension met last answers most lookups
// of programs and text before the hash table would. A slot holds
// key << 12 | code with key = prefix << 8 | byte; a free slot is all ones,
// whose key part no real key has (a prefix is at most 4094: entry 4095 is
// cleared as soon as it is made).
constexpr int kHashBits = 14;
constexpr uint32_t kHashMask = (1u << kHashBits) - 1;
constexpr uint32_t kFree = 0xFFFFFFFF;

inline uint32_t Slot(uint32_t key) { return (key * 0x9E3779B1u) >> (32 - kHashBits); }

// Codes go into a 64-bit accumulator that is stored whole after every code
// and advanced by its complete bytes: no branch on a byte boundary. The
// output needs eight bytes of room past its end.
class BitWriter {
 public:
  explicit BitWriter(uint8_t* out) : out_(out), start_(out) {}
  void Put(uint32_t code, uint32_t width) {
    acc_ |= uint64_t(code) << bits_;
    bits_ += width;
    uint64_t le = acc_;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    le = __builtin_bswap64(le);
#endif
    std::memcpy(out_, &le, 8);
    uint32_t whole = bits_ >> 3;
    out_ += whole;
    acc_ >>= 8 * whole;
    bits_ &= 7;
  }
  // Zero bits to the end of the last byte.
  size_t Finish() {
    if (bits_ > 0) *out_++ = static_cast<uint8_t>(acc_);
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
  // Every code stands for at least one byte and takes at most 12 bits; the
  // bit writer stores eight bytes at a time.
  out.resize(size + size / 2 + size / 256 + 64);
  BitWriter w(out.data());

  uint32_t table[1u << kHashBits];
  std::memset(table, 0xFF, sizeof table);
  // The extension of each code met last, c << 12 | its code: the next byte
  // is often the same one as last time, and this small table answers
  // before the hash table's latency would. All ones: none yet.
  uint32_t last[kTableSize];
  std::memset(last, 0xFF, sizeof last);
  uint32_t next = kFirstFree;     // our next entry
  uint32_t decNext = kFirstFree;  // the decoder's NextCode when it reads the next code
  uint32_t width = kFirstWidth;   // the decoder's width at decNext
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

  w.Put(kClearCode, kFirstWidth);
  uint32_t match = data[0];
  for (size_t i = 1; i < size; ++i) {
    uint32_t c = data[i];
    const uint32_t seen = last[match];
    if ((seen >> 12) == c) {
      match = seen & 0xFFF;
      continue;
    }
    uint32_t key = match << 8 | c;
    uint32_t h = Slot(key);
    uint32_t e = table[h];
    if ((e >> 12) != key && e != kFree) {
      do {
        h = (h + 1) & kHashMask;
        e = table[h];
      } while (e != kFree && (e >> 12) != key);
    }
    if (e != kFree) {
      last[match] = c << 12 | (e & 0xFFF);
      match = e & 0xFFF;
      continue;
    }
    emit(match);
    table[h] = key << 12 | next;
    last[match] = c << 12 | next;
    if (++next == kTableSize) {
      w.Put(kClearCode, width);
      std::memset(table, 0xFF, sizeof table);
      std::memset(last, 0xFF, sizeof last);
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
