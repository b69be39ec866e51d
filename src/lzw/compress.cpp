// The compressor: plain greedy LZW. Each step extends the current match by
// one byte while the dictionary holds the extension; otherwise it writes the
// match's code and enters match + byte. The code widths follow the decoder,
// which makes its entries one code later than we do: the code right after a
// ClearCode makes none, so the decoder's NextCode (and with it the width)
// lags ours by one from then on. When our dictionary reaches 4096 codes we
// write ClearCode, which the decoder reads as a 12-bit code at NextCode 4095
// and so never makes entry 4095.
#include <cstring>
#include <memory>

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
// output needs eight bytes of room past its end. The bits of a byte not yet
// complete stay in the accumulator across Rewind, so the output can be
// handed on and the buffer reused at any code.
class BitWriter {
 public:
  void Start(uint8_t* out) { out_ = start_ = out; }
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
  // The complete bytes written since the last Rewind.
  size_t Whole() const { return static_cast<size_t>(out_ - start_); }
  void Rewind() { out_ = start_; }
  // Zero bits to the end of the last byte.
  void Finish() {
    if (bits_ > 0) *out_++ = static_cast<uint8_t>(acc_);
    acc_ = 0;
    bits_ = 0;
  }

 private:
  uint8_t* out_ = nullptr;
  uint8_t* start_ = nullptr;
  uint64_t acc_ = 0;
  uint32_t bits_ = 0;
};

// Input is taken in slices whose codes surely fit the output buffer: a
// byte ends at most one match, and a match's code may be followed by a
// ClearCode, 24 bits at most; eight more for the writer's whole stores.
constexpr size_t kSlice = 16 * 1024;
constexpr size_t kOutRoom = kSlice * 3 + 2 * 3 + 8;

class VectorSink : public Sink {
 public:
  explicit VectorSink(tabyte& out) : out_(out) {}
  void Write(const uint8_t* data, size_t size) override {
    out_.insert(out_.end(), data, data + size);
  }

 private:
  tabyte& out_;
};

}  // namespace

struct StreamEncoder::State {
  explicit State(Sink& s) : sink(s) {
    w.Start(out);
    std::memset(table, 0xFF, sizeof table);
    // The extension of each code met last, c << 12 | its code: the next
    // byte is often the same one as last time, and this small table
    // answers before the hash table's latency would. All ones: none yet.
    std::memset(last, 0xFF, sizeof last);
  }

  void Emit(uint32_t code) {
    w.Put(code, width);
    if (firstAfterClear) {
      firstAfterClear = false;
      return;
    }
    ++decNext;
    if (decNext == 512 || decNext == 1024 || decNext == 2048) ++width;
  }

  // Codes for the bytes [p, end), every one after the stream's first.
  void Run(const uint8_t* p, const uint8_t* end) {
    // Locals, so the loop keeps them in registers across the writer's
    // stores.
    uint32_t m = match;
    for (; p != end; ++p) {
      uint32_t c = *p;
      const uint32_t seen = last[m];
      if ((seen >> 12) == c) {
        m = seen & 0xFFF;
        continue;
      }
      uint32_t key = m << 8 | c;
      uint32_t h = Slot(key);
      uint32_t e = table[h];
      if ((e >> 12) != key && e != kFree) {
        do {
          h = (h + 1) & kHashMask;
          e = table[h];
        } while (e != kFree && (e >> 12) != key);
      }
      if (e != kFree) {
        last[m] = c << 12 | (e & 0xFFF);
        m = e & 0xFFF;
        continue;
      }
      Emit(m);
      table[h] = key << 12 | next;
      last[m] = c << 12 | next;
      if (++next == kTableSize) {
        w.Put(kClearCode, width);
        std::memset(table, 0xFF, sizeof table);
        std::memset(last, 0xFF, sizeof last);
        next = decNext = kFirstFree;
        width = 9;
        firstAfterClear = true;
      }
      m = c;
    }
    match = m;
  }

  void Flush() {
    if (w.Whole()) sink.Write(out, w.Whole());
    w.Rewind();
  }

  Sink& sink;
  uint32_t table[1u << kHashBits];
  uint32_t last[kTableSize];
  uint32_t next = kFirstFree;     // our next entry
  uint32_t decNext = kFirstFree;  // the decoder's NextCode when it reads the next code
  uint32_t width = kFirstWidth;   // the decoder's width at decNext
  bool firstAfterClear = true;
  bool started = false;  // the first byte is in `match`
  uint32_t match = 0;
  uint8_t out[kOutRoom];
  BitWriter w;
};

StreamEncoder::StreamEncoder(Sink& sink) : s_(std::make_unique<State>(sink)) {}

StreamEncoder::~StreamEncoder() = default;

void StreamEncoder::Write(const uint8_t* data, size_t size) {
  if (size == 0) return;
  State& s = *s_;
  if (!s.started) {
    s.w.Put(kClearCode, kFirstWidth);
    s.match = data[0];
    s.started = true;
    ++data;
    --size;
  }
  while (size) {
    const size_t n = size < kSlice ? size : kSlice;
    s.Run(data, data + n);
    s.Flush();
    data += n;
    size -= n;
  }
}

void StreamEncoder::Finish() {
  State& s = *s_;
  if (!s.started) return;
  s.Emit(s.match);
  s.w.Put(kEndCode, s.width);
  s.w.Finish();
  s.Flush();
}

tabyte Compress(const uint8_t* data, size_t size) {
  tabyte out;
  // Every code stands for at least one byte and takes at most 12 bits.
  out.reserve(size + size / 2 + size / 256 + 64);
  VectorSink sink(out);
  StreamEncoder encoder(sink);
  encoder.Write(data, size);
  encoder.Finish();
  return out;
}

}  // namespace lzw
