// The decoder. Byte for byte it produces what the classic dictionary walk
// produces (InitDict, a Prefix/Ch table walked backwards into a scratch
// buffer), but it avoids the walk wherever it can prove the result equal.
//
// The fast path keeps, for every entry, where its string was first written
// in the output and how long it is; a code's string is then copied forward
// from there, straight into its final place. That is exact while every
// entry of the current generation continues into an entry made before it,
// which holds from a ClearCode followed by a single-byte code until the next
// ClearCode, unless a code above NextCode (or a non-byte code after a
// ClearCode) makes an entry continue into one not made yet. Such a stream is
// damaged, and the rest of its generation is decoded by the walk itself,
// over the same Prefix/Ch table, with the walk bounded at 4096 bytes.
//
// The walk's view of the table after a reset (entries 0..255 single bytes,
// 256 and 257 and every entry not yet made ending the walk with a zero Ch)
// needs no clearing: in one generation exactly the entries 258..NextCode-1
// have been made, so "Code above 257" is "258 <= code < NextCode".
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "lzw/beep.h"
#include "lzw/lzw.h"

namespace lzw {
namespace {

constexpr uint32_t kClearCode = 256;
constexpr uint32_t kEndCode = 257;
constexpr uint32_t kFirstFree = 258;
constexpr uint32_t kTableSize = 4096;
constexpr size_t kMaxChain = 4096;
// Room past the output count for one whole string plus the overrun of the
// word-at-a-time copy.
constexpr size_t kSlack = kMaxChain + 32;
// DeLZW returns a 32-bit count: the output stops short of overflowing it.
constexpr size_t kMaxOutput = std::numeric_limits<int32_t>::max() - kSlack;

struct Span {
  uint32_t start;  // where the string was first written in the output
  uint32_t length;
};

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  return v;
}

inline void Copy8(uint8_t* dst, const uint8_t* src) {
  uint64_t v;
  std::memcpy(&v, src, 8);
  std::memcpy(dst, &v, 8);
}

// Copies a string that lies wholly before dst (src + n <= dst), eight bytes
// at a time; up to seven bytes past dst + n are overwritten with scratch.
// Sound for overlapping words: a string longer than 8 lies at least its own
// length back, so every word read is already final.
inline void CopyString(uint8_t* dst, const uint8_t* src, size_t n) {
  size_t i = 0;
  do {
    Copy8(dst + i, src + i);
    i += 8;
  } while (i < n);
}

class Decoder {
 public:
  Decoder(const uint8_t* src, size_t n, tabyte& dst, DecodeReport* report)
      : src_(src), n_(n), dst_(dst), report_(report) {}

  size_t Run();

 private:
  uint32_t ReadCode() {
    size_t p = static_cast<size_t>(bit_ >> 3);
    uint32_t v;
    if (p + 4 <= n_) {
      v = Load32(src_ + p);
    } else {
      // Near the end: bytes past the input count as zero bits.
      v = 0;
      for (size_t i = 0; i < 3 && p + i < n_; ++i) v |= uint32_t(src_[p + i]) << (8 * i);
    }
    uint32_t code = (v >> (bit_ & 7)) & ((1u << width_) - 1);
    bit_ += width_;
    return code;
  }

  bool InputLeft() const { return (bit_ >> 3) < n_; }
  size_t BytePos() const { return static_cast<size_t>(bit_ >> 3); }

  void Reset() {
    width_ = 9;
    nextCode_ = kFirstFree;
    widthLimit_ = 512;
  }

  void Grow() {
    if (out_ + kSlack <= dst_.size()) return;
    size_t want = dst_.size() * 2;
    if (want < out_ + kSlack + 65536) want = out_ + kSlack + 65536;
    dst_.resize(want);
    o_ = dst_.data();
    cap_ = want;
  }

  // The entry for NextCode, then NextCode's step and the width rule. A full
  // table makes no entry and keeps 12-bit codes.
  void MakeEntry(uint32_t first) {
    prefix_[nextCode_] = static_cast<uint16_t>(oldCode_);
    ch_[nextCode_] = static_cast<uint8_t>(first);
    ++nextCode_;
    if (nextCode_ == widthLimit_ && nextCode_ < kTableSize) {
      ++width_;
      widthLimit_ *= 2;
    }
  }

  // Writes the string of code backwards from scratch position i, exactly as
  // the dictionary walk does, and returns the position after the last byte
  // written. Stops at the end of the scratch buffer.
  size_t Walk(uint32_t e, size_t i) {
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
      scratch_[i++] = ch_[e];
      e = prefix_[e];
    }
  }

  void DecodeByWalk(uint32_t code);

  void Fault(const char* what, size_t offset) {
    if (report_ && report_->wellFormed) {
      report_->wellFormed = false;
      report_->problem = what;
      report_->offset = static_cast<int64_t>(offset);
    }
  }
  void Fault(const std::string& what, size_t offset) { Fault(what.c_str(), offset); }

  const uint8_t* src_;
  size_t n_;
  tabyte& dst_;
  DecodeReport* report_;
  uint8_t* o_ = nullptr;
  size_t cap_ = 0;
  size_t out_ = 0;
  uint64_t bit_ = 0;
  size_t codeAt_ = 0;

  uint32_t width_ = 9;
  uint32_t nextCode_ = kFirstFree;
  uint32_t widthLimit_ = 512;
  uint32_t oldCode_ = 0;

  uint16_t prefix_[kTableSize];
  uint8_t ch_[kTableSize];
  Span span_[kTableSize];
  uint8_t scratch_[kMaxChain];
};

void Decoder::DecodeByWalk(uint32_t code) {
  size_t k;
  if (code < nextCode_) {
    k = Walk(code, 0);
  } else {
    // The compressor used the entry in the step that made it: the previous
    // string followed by its own first byte.
    k = Walk(oldCode_, 1);
    scratch_[0] = scratch_[k - 1];
  }
  uint32_t first = scratch_[k - 1];
  if (nextCode_ < kTableSize) MakeEntry(first);
  oldCode_ = code;
  uint8_t* o = o_ + out_;
  for (size_t i = k; i-- > 0;) *o++ = scratch_[i];
  out_ += k;
}

size_t Decoder::Run() {
  Reset();
  // Most payloads grow two to four times; the output doubles past that.
  dst_.resize(std::min(n_ * 3, size_t(1) << 26) + kSlack);
  o_ = dst_.data();
  cap_ = dst_.size();
  // Until a ClearCode and a byte code start a clean generation, the walk
  // decodes: a stream that does not begin with ClearCode makes entries whose
  // prefix never appeared in the output.
  bool clean = false;
  size_t prevStart = 0, prevLength = 0;  // the string of OldCode, when clean
  bool ended = false;

  if (n_ > 0) {
    uint64_t save = bit_;
    if (ReadCode() != kClearCode) Fault("stream does not begin with a clear code", 0);
    bit_ = save;
  }

  while (InputLeft()) {
    if (out_ + kSlack > cap_) {
      if (out_ > kMaxOutput) {
        Fault("output larger than 2 GB", BytePos());
        break;
      }
      Grow();
    }
    codeAt_ = BytePos();
    uint32_t code = ReadCode();

    if (code >= kClearCode && code <= kEndCode) {
      if (code == kEndCode) {
        if (bit_ > uint64_t(n_) * 8) Fault("end code runs past the end of the input", codeAt_);
        ended = true;
        break;
      }
      Reset();
      if (!InputLeft()) break;
      codeAt_ = BytePos();
      code = ReadCode();
      if (code > 255) {
        Fault("code " + std::to_string(code) + " after a clear code is not a single byte", codeAt_);
        clean = false;
      } else {
        clean = true;
      }
      // Entries 256 and up hold a zero Ch right after a reset.
      o_[out_] = code < 256 ? static_cast<uint8_t>(code) : 0;
      prevStart = out_;
      prevLength = 1;
      ++out_;
      oldCode_ = code;
      continue;
    }

    if (nextCode_ >= kTableSize) {
      Fault("code after a full dictionary without a clear code", codeAt_);
    } else if (code > nextCode_) {
      Fault("code " + std::to_string(code) + " above the next free code " +
                std::to_string(nextCode_),
            codeAt_);
      SoundBeep(440, 500);
      clean = false;
    }

    if (!clean) {
      DecodeByWalk(code);
      continue;
    }

    uint8_t* o = o_ + out_;
    size_t length;
    if (code < 256) {
      *o = static_cast<uint8_t>(code);
      length = 1;
    } else if (code < nextCode_) {
      const Span& s = span_[code];
      CopyString(o, o_ + s.start, s.length);
      length = s.length;
    } else {
      CopyString(o, o_ + prevStart, prevLength);
      o[prevLength] = o_[prevStart];
      length = prevLength + 1;
    }
    if (nextCode_ < kTableSize) {
      span_[nextCode_] = Span{static_cast<uint32_t>(prevStart), static_cast<uint32_t>(prevLength + 1)};
      MakeEntry(*o);
    }
    oldCode_ = code;
    prevStart = out_;
    prevLength = length;
    out_ += length;
  }

  if (!ended && n_ > 0) Fault("stream ends without an end code", n_);
  return out_;
}

}  // namespace

int32_t DeLZW(const tabyte& Src, int32_t SrcLen, tabyte& Dst, DecodeReport* report) {
  if (report) *report = DecodeReport{};
  size_t n = SrcLen < 0 ? 0 : static_cast<size_t>(SrcLen);
  if (n > Src.size()) n = Src.size();
  // Decoding into the input itself would overwrite it while it is read.
  if (&Src == &Dst) {
    tabyte out;
    int32_t r = DeLZW(Src, SrcLen, out, report);
    Dst.swap(out);
    return r;
  }
  Dst.clear();
  if (n == 0) return 0;
  // The tables are 36 KB: off the stack, which is small on Windows threads.
  auto decoder = std::make_unique<Decoder>(Src.data(), n, Dst, report);
  size_t count = decoder->Run();
  Dst.resize(count);
  return static_cast<int32_t>(count);
}

}  // namespace lzw
