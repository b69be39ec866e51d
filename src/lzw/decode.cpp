// The decoder. Byte for byte it produces what the classic dictionary walk
// produces (InitDict, a Prefix/Ch table walked backwards into a scratch
// buffer and reversed into the output), but it skips the walk wherever the
// result is provably the same.
//
// Fast path: every entry keeps where its string was first written in the
// output and how long it is, so a code's string is copied forward from
// there straight into its final place, sixteen bytes at a time. Single-byte
// codes point into a table of all byte values and take the same path. This
// is exact while every entry of the generation continues into an entry made
// before it, which holds from a ClearCode followed by a single-byte code
// until the next ClearCode - unless a code above NextCode (or a non-byte
// code after a ClearCode) makes an entry continue into one not made yet.
// Such a stream is damaged, and the rest of its generation is decoded by the
// walk itself, bounded at 4096 bytes; entries made before the damage are
// still read from the output.
//
// The walk's view of the table after a reset (entries 0..255 single bytes,
// 256, 257 and every entry not yet made ending the walk with a zero Ch)
// needs no clearing: in one generation exactly the entries 258..NextCode-1
// have been made, so "Code above 257" is "258 <= code < NextCode".
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "lzw/beep.h"
#include "lzw/format.h"
#include "lzw/lzw.h"

namespace lzw {
namespace {

constexpr size_t kMaxChain = 4096;
// Room past the write position for one whole string plus the overrun of the
// sixteen-byte copy.
constexpr size_t kSlack = kMaxChain + 32;
// DeLZW returns a 32-bit count: the output stops short of overflowing it.
constexpr size_t kMaxOutput = std::numeric_limits<int32_t>::max() - 2 * kSlack;

struct Span {
  const uint8_t* from;  // where the string was first written
  uint32_t length;      // 0 for ClearCode and EndCode
};

// Every byte value, so that a single-byte code is a string like any other;
// the tail leaves room for a sixteen-byte read.
struct Literals {
  uint8_t byte[256 + 16] = {};
  Literals() {
    for (int i = 0; i < 256; ++i) byte[i] = static_cast<uint8_t>(i);
  }
};
const Literals kLiterals;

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
  Decoder(const uint8_t* src, size_t n, tabyte& dst, DecodeReport* report)
      : src_(src), n_(n), dst_(dst), report_(report) {}

  size_t Run();

 private:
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

  bool InputLeft() const { return (bit_ >> 3) < n_; }
  size_t BytePos() const { return static_cast<size_t>(bit_ >> 3); }

  // One code anywhere in the input: bytes past the end count as zero bits.
  uint32_t ReadCode() {
    size_t p = BytePos();
    uint32_t v = 0;
    for (size_t i = 0; i < 3 && p + i < n_; ++i) v |= uint32_t(src_[p + i]) << (8 * i);
    bit_ += width_;
    return (v >> ((bit_ - width_) & 7)) & ((1u << width_) - 1);
  }

  void Grow();
  void FastLoop();
  bool Step();
  size_t Walk(uint32_t e, size_t i);
  void DecodeByWalk(uint32_t code);

  void Fault(const std::string& what, size_t offset) {
    if (report_ && report_->wellFormed) {
      report_->wellFormed = false;
      report_->problem = what;
      report_->offset = static_cast<int64_t>(offset);
    }
  }

  const uint8_t* src_;
  size_t n_;
  tabyte& dst_;
  DecodeReport* report_;

  uint8_t* base_ = nullptr;  // dst_.data()
  uint8_t* out_ = nullptr;   // the write position
  uint8_t* stop_ = nullptr;  // the last write position with kSlack room after it
  uint64_t bit_ = 0;
  size_t codeAt_ = 0;  // byte offset of the code being decoded
  bool ended_ = false;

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

void Decoder::Grow() {
  size_t used = static_cast<size_t>(out_ - base_);
  size_t want = std::max(dst_.size() * 2, used + kSlack + 65536);
  uint32_t spanEnd = clean_ ? std::min(nextCode_, kTableSize) : cleanLimit_;
  std::vector<size_t> offsets(kTableSize);
  for (uint32_t e = kFirstFree; e < spanEnd; ++e) offsets[e] = static_cast<size_t>(span_[e].from - base_);
  size_t prevAt = prev_ ? static_cast<size_t>(prev_ - base_) : 0;
  dst_.resize(want);
  base_ = dst_.data();
  for (uint32_t e = kFirstFree; e < spanEnd; ++e) span_[e].from = base_ + offsets[e];
  if (prev_) prev_ = base_ + prevAt;
  out_ = base_ + used;
  stop_ = base_ + want - kSlack;
}

// Codes of a clean generation, as long as nothing unusual comes: returns at
// ClearCode, EndCode, a code above NextCode, a full table, the last four
// input bytes or a full output buffer, before consuming that code. All
// state is in locals here: the output writes could alias any member.
void Decoder::FastLoop() {
  const uint8_t* const src = src_;
  const uint64_t bitStop = n_ >= 4 ? (uint64_t(n_) - 3) * 8 : 0;  // 4 bytes readable
  uint8_t* out = out_;
  uint8_t* const stop = stop_;
  uint64_t bit = bit_;
  uint32_t width = width_, mask = (1u << width) - 1;
  uint32_t nextCode = nextCode_, widthLimit = widthLimit_, oldCode = oldCode_;
  uint8_t* prev = prev_;
  uint32_t prevLength = prevLength_;
  Span* const span = span_;

  while (bit < bitStop && out <= stop) {
    uint32_t code = (Load32(src + (bit >> 3)) >> (bit & 7)) & mask;
    uint32_t length;
    if (code < nextCode) {
      Span s = span[code];
      if (s.length == 0) break;
      CopyString(out, s.from, s.length);
      length = s.length;
    } else if (code == nextCode) {
      // The compressor used the entry in the step that made it: the
      // previous string followed by its own first byte.
      CopyString(out, prev, prevLength);
      out[prevLength] = *prev;
      length = prevLength + 1;
    } else {
      break;
    }
    bit += width;
    span[nextCode] = Span{prev, prevLength + 1};
    oldCode = code;
    prev = out;
    prevLength = length;
    out += length;
    if (++nextCode == widthLimit) {
      if (nextCode == kTableSize) break;
      ++width;
      widthLimit *= 2;
      mask = (1u << width) - 1;
    }
  }

  out_ = out;
  bit_ = bit;
  width_ = width;
  nextCode_ = nextCode;
  widthLimit_ = widthLimit;
  oldCode_ = oldCode;
  prev_ = prev;
  prevLength_ = prevLength;
}

// Writes the string of e backwards from scratch position i, exactly as the
// dictionary walk does, and returns the position after the last byte
// written. Stops at the end of the scratch buffer.
size_t Decoder::Walk(uint32_t e, size_t i) {
  for (;;) {
    if (i == kMaxChain) {
      Fault("chain longer than 4096 bytes", codeAt_);
      return i;
    }
    if (e < 256) {
      scratch_[i++] = static_cast<uint8_t>(e);
      return i;
    }
    if (e < kFirstFree || e >= nextCode_) {
      scratch_[i++] = 0;
      return i;
    }
    if (e < cleanLimit_) {
      // Made before the damage: its whole chain is its string in the output.
      const Span& s = span_[e];
      for (uint32_t k = s.length; k-- > 0;) {
        if (i == kMaxChain) {
          Fault("chain longer than 4096 bytes", codeAt_);
          return i;
        }
        scratch_[i++] = s.from[k];
      }
      return i;
    }
    scratch_[i++] = ch_[e];
    e = prefix_[e];
  }
}

void Decoder::DecodeByWalk(uint32_t code) {
  size_t k;
  if (code < nextCode_) {
    k = Walk(code, 0);
  } else {
    k = Walk(oldCode_, 1);
    scratch_[0] = scratch_[k - 1];
  }
  if (nextCode_ < kTableSize) {
    prefix_[nextCode_] = static_cast<uint16_t>(oldCode_);
    ch_[nextCode_] = scratch_[k - 1];
    AdvanceNextCode();
  }
  oldCode_ = code;
  for (size_t i = k; i-- > 0;) *out_++ = scratch_[i];
}

// One code in full generality. False when decoding ends.
bool Decoder::Step() {
  codeAt_ = BytePos();
  uint32_t code = ReadCode();
  if (code == kEndCode) {
    if (bit_ > uint64_t(n_) * 8) Fault("end code runs past the end of the input", codeAt_);
    ended_ = true;
    return false;
  }
  if (code == kClearCode) {
    Reset();
    if (!InputLeft()) return false;
    codeAt_ = BytePos();
    code = ReadCode();
    clean_ = code < 256;
    cleanLimit_ = kFirstFree;
    if (!clean_) Fault("code " + std::to_string(code) + " after a clear code is not a single byte", codeAt_);
    // Entries 256 and up hold a zero Ch right after a reset.
    *out_ = clean_ ? static_cast<uint8_t>(code) : 0;
    prev_ = out_++;
    prevLength_ = 1;
    oldCode_ = code;
    return true;
  }
  if (nextCode_ >= kTableSize) {
    Fault("code after a full dictionary without a clear code", codeAt_);
  } else if (code > nextCode_) {
    Fault("code " + std::to_string(code) + " above the next free code " + std::to_string(nextCode_), codeAt_);
    SoundBeep(440, 500);
    if (clean_) {
      clean_ = false;
      cleanLimit_ = nextCode_;
    }
  }
  if (!clean_) {
    DecodeByWalk(code);
    return true;
  }
  uint32_t length;
  if (code < nextCode_) {
    const Span& s = span_[code];
    CopyString(out_, s.from, s.length);
    length = s.length;
  } else {
    CopyString(out_, prev_, prevLength_);
    out_[prevLength_] = *prev_;
    length = prevLength_ + 1;
  }
  if (nextCode_ < kTableSize) {
    span_[nextCode_] = Span{prev_, prevLength_ + 1};
    AdvanceNextCode();
  }
  oldCode_ = code;
  prev_ = out_;
  prevLength_ = length;
  out_ += length;
  return true;
}

size_t Decoder::Run() {
  for (uint32_t c = 0; c < 256; ++c) span_[c] = Span{kLiterals.byte + c, 1};
  span_[kClearCode] = span_[kEndCode] = Span{nullptr, 0};
  Reset();
  // Twice the input holds the programs and libraries the installer carries
  // (they shrink to about 55-60%), so the largest payload is decoded into
  // one buffer next to its packed copy, and nothing more is held while it
  // is written. Better-packed files grow the buffer by doubling; an exact
  // size would need a second pass over the codes, which doubles the work.
  dst_.resize(std::min(n_ * 2, size_t(1) << 26) + kSlack);
  base_ = out_ = dst_.data();
  stop_ = base_ + dst_.size() - kSlack;

  // Until a ClearCode and a byte code start a clean generation, the walk
  // decodes: without a leading ClearCode the first entries continue into
  // strings that never appeared in the output.
  {
    uint32_t first = ReadCode();
    bit_ = 0;
    if (first != kClearCode) Fault("stream does not begin with a clear code", 0);
  }
  while (InputLeft()) {
    if (out_ > stop_) {
      if (static_cast<size_t>(out_ - base_) > kMaxOutput) {
        Fault("output larger than 2 GB", BytePos());
        break;
      }
      Grow();
    }
    if (clean_ && nextCode_ < kTableSize) {
      FastLoop();
      if (!InputLeft() || out_ > stop_) continue;
    }
    if (!Step()) break;
  }
  if (!ended_) Fault("stream ends without an end code", n_);
  return static_cast<size_t>(out_ - base_);
}

}  // namespace

int32_t DeLZW(const tabyte& Src, int32_t SrcLen, tabyte& Dst, DecodeReport* report) {
  if (report) *report = DecodeReport{};
  // Decoding into the input itself would overwrite it while it is read.
  if (&Src == &Dst) {
    tabyte out;
    int32_t r = DeLZW(Src, SrcLen, out, report);
    Dst.swap(out);
    return r;
  }
  size_t n = SrcLen < 0 ? 0 : static_cast<size_t>(SrcLen);
  if (n > Src.size()) n = Src.size();
  Dst.clear();
  if (n == 0) return 0;
  // The tables take about 100 KB: off the stack.
  auto decoder = std::make_unique<Decoder>(Src.data(), n, Dst, report);
  size_t count = decoder->Run();
  Dst.resize(count);
  return static_cast<int32_t>(count);
}

}  // namespace lzw
