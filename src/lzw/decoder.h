// The decoder's state, shared by its two halves: decode.cpp, built for
// size (set-up, output management, streaming, faults), and decode_hot.cpp,
// built for speed (the loops that run once per code). What either does
// and why is said beside it there.
#pragma once

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "lzw/format.h"
#include "lzw/lzw.h"

namespace lzw {


constexpr size_t kMaxChain = 4096;
// Room past the write position for one whole string plus the overrun of the
// sixteen-byte copy.
constexpr size_t kSlack = kMaxChain + 32;
// DeLZW returns a 32-bit count: the output stops short of overflowing it.
constexpr size_t kMaxOutput = std::numeric_limits<int32_t>::max() - 2 * kSlack;
// While more input may come, a code is read only with this many bytes
// ahead: a ClearCode and the code after it, or one four-byte load.
constexpr size_t kAhead = 8;
// The most output entries of one generation can point into: entries 258
// to 4095, the string of each one byte longer than the one before at
// most, after the single byte that opens the generation.
constexpr size_t kGenerationBound = size_t(kTableSize - kFirstFree + 2) * (kTableSize - kFirstFree + 3) / 2;

struct Span {
  const uint8_t* from;  // where the string was first written
  uint32_t length;      // 0 for ClearCode and EndCode
};

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  return v;
}

// Copies a string that lies wholly before dst (src + n <= dst), sixteen
// bytes at a time; up to fifteen bytes past dst + n get scratch. Sound when
// the words overlap: a string longer than 16 lies at least its own length
// back, so every word read is already final.
inline void CopyString(uint8_t* dst, const uint8_t* src, size_t n) {
  size_t i = 0;
  do {
    uint8_t w[16];
    std::memcpy(w, src + i, 16);
    std::memcpy(dst + i, w, 16);
    i += 16;
  } while (i < n);
}

class Decoder {
 public:
  // Whole mode: the output goes to `whole`, as DeLZW has it.
  Decoder(tabyte& whole, DecodeReport* report)
      : whole_(&whole), out_vec_(whole), report_(report), stopAtFault_(false) {
    Init();
  }
  // Streaming mode.
  Decoder(Sink& sink, DecodeReport* report, bool stopAtFault, size_t piece)
      : sink_(&sink),
        out_vec_(own_),
        report_(report),
        stopAtFault_(stopAtFault && report),
        piece_(std::max<size_t>(piece, 1)) {
    Init();
  }

  // The next stream, streaming, in the memory the last one left.
  void Restart(Sink& sink, DecodeReport* report, bool stopAtFault);

  // A whole stream in memory, read where it lies.
  void DecodeAll(const uint8_t* data, size_t n);
  bool Feed(const uint8_t* data, size_t n);
  void Finish();

  uint64_t produced() const {
    return whole_ ? static_cast<uint64_t>(out_ - base_) : handedOn_;
  }
  // Codes past the end of a complete input read zeros that are not there.
  uint64_t consumed() const { return inputBase_ + std::min(BytePos(), n_); }

 private:
  void Init();

  void Reset() {
    width_ = kFirstWidth;
    nextCode_ = kFirstFree;
    widthLimit_ = kFirstWidthLimit;
  }

  void AdvanceNextCode() {
    ++nextCode_;
    if (nextCode_ == widthLimit_ && nextCode_ < kTableSize) {
      ++width_;
      widthLimit_ *= 2;
    }
  }

  void SetInput(const uint8_t* src, size_t n, bool final) {
    src_ = src;
    n_ = n;
    final_ = final;
  }
  size_t BytePos() const { return static_cast<size_t>(bit_ >> 3); }
  // Whether decoding may read on: to the last byte of a complete input,
  // or with kAhead bytes in hand while more may come.
  bool CanRead() const { return final_ ? BytePos() < n_ : BytePos() + kAhead <= n_; }

  // One code anywhere in the input: bytes past the end count as zero.
  uint32_t ReadCode() {
    size_t p = BytePos();
    uint32_t v = 0;
    for (size_t i = 0; i < 3 && p + i < n_; ++i) v |= uint32_t(src_[p + i]) << (8 * i);
    bit_ += width_;
    return (v >> ((bit_ - width_) & 7)) & ((1u << width_) - 1);
  }

  void StartOutput();
  void Run();
  void CheckStart();
  bool MakeRoom();
  void Grow(size_t want);
  void HandOn();
  void FastLoop();
  bool Step();
  size_t Walk(uint32_t e, size_t i);
  void DecodeByWalk(uint32_t code);

  // The faults a hot path meets, their texts made out of its way.
  void FaultAfterClear(uint32_t code);
  void FaultAboveNext(uint32_t code);
  void Fault(const std::string& what, uint64_t offset);

  tabyte* whole_ = nullptr;
  Sink* sink_ = nullptr;
  tabyte own_;       // a stream's generation buffer
  tabyte& out_vec_;  // *whole_ or own_
  DecodeReport* report_;
  bool stopAtFault_;
  size_t piece_ = kDefaultPiece;  // a stream's output reaches the sink in pieces of at least this

  // Input: the piece being read, from its absolute offset inputBase_.
  const uint8_t* src_ = nullptr;
  size_t n_ = 0;
  bool final_ = false;
  uint64_t bit_ = 0;
  uint64_t inputBase_ = 0;
  uint8_t carry_[64];
  size_t carryLen_ = 0;
  uint64_t codeAt_ = 0;  // absolute byte offset of the code being decoded

  // Output.
  uint8_t* base_ = nullptr;      // out_vec_.data()
  uint8_t* out_ = nullptr;       // the write position
  uint8_t* stop_ = nullptr;      // the last write position with kSlack room (and, streaming, the next hand-on)
  uint8_t* handedTo_ = nullptr;  // streaming: what lies before has reached the sink
  uint8_t* keep_ = nullptr;      // streaming: no entry reaches past this; null while one may
  uint64_t handedOn_ = 0;

  bool started_ = false;
  bool ended_ = false;    // EndCode read
  bool stopped_ = false;  // a fault, with stopAtFault
  bool done_ = false;

  uint32_t width_ = kFirstWidth;
  uint32_t nextCode_ = kFirstFree;
  uint32_t widthLimit_ = kFirstWidthLimit;
  uint32_t oldCode_ = 0;
  // Clean: every entry so far has a span. Otherwise only 258..cleanLimit_-1
  // have; later ones have Prefix and Ch.
  bool clean_ = false;
  uint32_t cleanLimit_ = kFirstFree;
  uint8_t* prev_ = nullptr;  // where OldCode's string was written, when clean
  uint32_t prevLength_ = 0;

  Span span_[kTableSize];
  uint16_t prefix_[kTableSize];
  uint8_t ch_[kTableSize];
  uint8_t scratch_[kMaxChain];
};

}  // namespace lzw
