// The decoder, written from the format's description: a range decoder and
// the LZMA1 model (literals in context of the previous byte, matches with
// four repeated distances, lengths and distances in bit trees), over a
// window that is the output buffer too.
//
// Window: one allocation of min(dictionary size, uncompressed size when
// known) bytes, made when the header has been read and checked. Decoded
// bytes are written into it in order, wrapping at its end, and handed to
// the sink straight from it, a piece at a time. Every distance is checked
// against the bytes decoded so far (and the window) before it is used, so
// every read of the window is of a byte written earlier, and every write
// is below the output limit, which never passes the window's end.
//
// Input: each symbol - a literal, or a match with its length and distance -
// reads one byte at most per bit it decodes, 48 at most. So the hot loop
// starts a symbol only with 48 bytes in hand and never checks the input
// inside one. A stream that arrives in pieces is read in each piece
// directly while it has 48 bytes left; the rest waits in a small buffer
// for the next piece. The last bytes of the stream (Finish) are read from
// that buffer with 48 zero bytes after them: a symbol that reaches into
// them is one the stream was cut off in, and its output is taken back.
//
// Speed: the hot loop keeps the range coder, the window position and the
// model's state in locals, which the compiler keeps in registers as far as
// they go (on 32-bit x86 the coder's and a few more), decodes the bits of
// literals and trees without a branch on their value, and leaves for
// anything rare - a match that crosses the output limit or wraps, a
// distance to check further, the end.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "lzma/format.h"
#include "lzma/lzma.h"
#include "lzma/x86_filter.h"

// The hot loop is one function: every bit decoded inside it, its range
// coder in registers. Left to itself the compiler calls the length and
// distance decoders, and the coder's state goes through memory. Built for
// size (the installer), the compiler decides.
#if defined(__GNUC__) && !defined(LZMA_DECODER_FOR_SIZE)
#define LZMA_INLINE inline __attribute__((always_inline))
#else
#define LZMA_INLINE inline
#endif

namespace lzma {
namespace {

// The range coder.
constexpr uint32_t kProbBits = 11;
constexpr uint32_t kProbOne = 1u << kProbBits;
constexpr uint16_t kProbInit = kProbOne / 2;
constexpr uint32_t kMoveBits = 5;
constexpr uint32_t kTop = 1u << 24;

// The model.
constexpr uint32_t kStates = 12;
constexpr uint32_t kFirstMatchState = 7;  // states below follow a literal
constexpr uint32_t kPosStatesMax = 1u << kMaxPb;
constexpr uint32_t kMatchMinLen = 2;
constexpr uint32_t kLenToDistStates = 4;
constexpr uint32_t kDistSlotBits = 6;
constexpr uint32_t kStartDistModel = 4;  // slots below are the distance itself
constexpr uint32_t kEndDistModel = 14;   // slots from here code their low 4 bits with the align model
constexpr uint32_t kAlignBits = 4;
constexpr uint32_t kLiteralCoderSize = 0x300;
constexpr uint32_t kEndMarker = 0xFFFFFFFF;  // the distance of the end marker
// What DecodeDistance returns once the range coder is out of step: like
// the end marker, more than any window, so it leaves the hot loop.
constexpr uint32_t kOutOfStep = 0xFFFFFFFE;

// A length coder: two choice bits, then 3 bits per position state (0-7,
// 8-15) or 8 shared bits (16-271).
constexpr uint32_t kLenChoice = 0;
constexpr uint32_t kLenChoice2 = 1;
constexpr uint32_t kLenLow = 2;
constexpr uint32_t kLenMid = kLenLow + kPosStatesMax * 8;
constexpr uint32_t kLenHigh = kLenMid + kPosStatesMax * 8;
constexpr uint32_t kLenCoderSize = kLenHigh + 256;

// Every probability of the model in one array, so the hot loop holds one
// pointer for them all.
constexpr uint32_t kIsMatch = 0;  // [state][posState]
constexpr uint32_t kIsRep = kIsMatch + kStates * kPosStatesMax;
constexpr uint32_t kIsRepG0 = kIsRep + kStates;
constexpr uint32_t kIsRepG1 = kIsRepG0 + kStates;
constexpr uint32_t kIsRepG2 = kIsRepG1 + kStates;
constexpr uint32_t kIsRep0Long = kIsRepG2 + kStates;  // [state][posState]
constexpr uint32_t kDistSlot = kIsRep0Long + kStates * kPosStatesMax;  // [lenState][64]
// Reverse bit trees of slots 4-13: slot s with base b = (2 | s & 1) << n
// and n = s / 2 - 1 bits uses entries b - s + 1 to b - s + 2^n - 1,
// together 1 to 114.
constexpr uint32_t kDistSpecial = kDistSlot + (kLenToDistStates << kDistSlotBits);
constexpr uint32_t kAlign = kDistSpecial + 115;
constexpr uint32_t kLenCoder = kAlign + (1u << kAlignBits);
constexpr uint32_t kRepLenCoder = kLenCoder + kLenCoderSize;
constexpr uint32_t kLiteral = kRepLenCoder + kLenCoderSize;
constexpr uint32_t kModelSize = kLiteral + (kLiteralCoderSize << kMaxLcPlusLp);

// The most input bytes one symbol reads: a bit reads one at most, and a
// match decodes 48 bits at most (2 kinds, 10 length, 6 slot, 26 direct,
// 4 align). Any symbol started with this many bytes in hand stays in them.
constexpr size_t kMaxSymbolInput = 48;
// The buffer for a piece's last bytes and the next piece's first ones.
constexpr size_t kCarry = 2 * kMaxSymbolInput;

constexpr uint32_t kMaxPiece = 1u << 30;

struct RangeDecoder {
  uint32_t range;
  uint32_t code;
  const uint8_t* in;

  LZMA_INLINE void Normalize() {
    if (range < kTop) {
      range <<= 8;
      code = (code << 8) | *in++;
    }
  }

  // One bit under the probability p, which then leans towards it.
  LZMA_INLINE uint32_t Bit(uint16_t& p) {
    const uint32_t prob = p;
    const uint32_t bound = (range >> kProbBits) * prob;
    uint32_t bit;
    if (code < bound) {
      range = bound;
      p = static_cast<uint16_t>(prob + ((kProbOne - prob) >> kMoveBits));
      bit = 0;
    } else {
      range -= bound;
      code -= bound;
      p = static_cast<uint16_t>(prob - (prob >> kMoveBits));
      bit = 1;
    }
    Normalize();
    return bit;
  }

  // A bit that only steers an index, computed without a branch on it: the
  // bits of literals and trees are the hardest to predict, and a
  // mispredicted branch costs more than the few operations both ways.
  LZMA_INLINE uint32_t TreeBit(uint16_t& p) {
    const uint32_t prob = p;
    const uint32_t bound = (range >> kProbBits) * prob;
    const uint32_t bit = code >= bound;
    const uint32_t mask = bit - 1;  // all ones for a 0
    code -= bound & ~mask;
    range = bit ? range - bound : bound;
    // p + ((kProbOne - p) >> kMoveBits) for a 0, p - (p >> kMoveBits) for a 1.
    p = static_cast<uint16_t>(prob - ((prob + (31 & mask)) >> kMoveBits) + (64 & mask));
    Normalize();
    return bit;
  }

  // kBits bits, most significant first, each under the node of the tree
  // its prefix reached.
  template <uint32_t kBits>
  LZMA_INLINE uint32_t Tree(uint16_t* probs) {
    uint32_t m = 1;
#pragma GCC unroll 8
    for (uint32_t i = 0; i < kBits; ++i) m = (m << 1) | TreeBit(probs[m]);
    return m - (1u << kBits);
  }

  // A literal after a match: while its bits agree with the byte at the
  // last distance, that byte's bits choose the models (0x100 + its bit's
  // 0x100 + the prefix); from the first that differs on, the plain ones.
  LZMA_INLINE uint32_t MatchedLiteral(uint16_t* probs, uint32_t matchByte) {
    uint32_t s = 1, steer = 0x100;
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
      matchByte <<= 1;
      const uint32_t matchBit = matchByte & steer;
      const uint32_t bit = TreeBit(probs[steer + matchBit + s]);
      s = (s << 1) | bit;
      steer &= matchBit ^ (bit - 1);  // stays 0x100 while bit == matchBit
    }
    return s & 0xFF;
  }

  // The same as Tree, least significant bit first.
  LZMA_INLINE uint32_t ReverseTree(uint16_t* probs, uint32_t bits) {
    uint32_t m = 1, value = 0;
    for (uint32_t i = 0; i < bits; ++i) {
      const uint32_t bit = TreeBit(probs[m]);
      m = (m << 1) | bit;
      value |= bit << i;
    }
    return value;
  }

  // Bits of probability one half.
  LZMA_INLINE uint32_t Direct(uint32_t bits) {
    uint32_t value = 0;
    do {
      range >>= 1;
      code -= range;
      const uint32_t mask = 0u - (code >> 31);  // all ones when the bit is 0
      code += range & mask;
      value = (value << 1) + (mask + 1);
      Normalize();
    } while (--bits);
    return value;
  }
};

LZMA_INLINE uint32_t DecodeLength(RangeDecoder& rc, uint16_t* coder, uint32_t posState) {
  if (!rc.Bit(coder[kLenChoice])) return rc.Tree<3>(coder + kLenLow + posState * 8);
  if (!rc.Bit(coder[kLenChoice2])) return 8 + rc.Tree<3>(coder + kLenMid + posState * 8);
  return 16 + rc.Tree<8>(coder + kLenHigh);
}

// A match's distance minus one; len is its length minus kMatchMinLen.
LZMA_INLINE uint32_t DecodeDistance(RangeDecoder& rc, uint16_t* probs, uint32_t len) {
  const uint32_t lenState = len < kLenToDistStates - 1 ? len : kLenToDistStates - 1;
  const uint32_t slot = rc.Tree<kDistSlotBits>(probs + kDistSlot + (lenState << kDistSlotBits));
  if (slot < kStartDistModel) return slot;
  const uint32_t bits = (slot >> 1) - 1;
  uint32_t dist = (2 | (slot & 1)) << bits;
  if (slot < kEndDistModel) return dist + rc.ReverseTree(probs + kDistSpecial + dist - slot, bits);
  dist += rc.Direct(bits - kAlignBits) << kAlignBits;
  dist += rc.ReverseTree(probs + kAlign, kAlignBits);
  // Only direct bits can put the code at or above the range, and only in
  // a damaged stream; from there on every bit would decode as 1.
  return rc.code < rc.range ? dist : kOutOfStep;
}

// Copies a match of len bytes from src to dst within the window: exactly
// those bytes, since the window's bytes after them are its oldest, which
// the longest distances still reach. Eight bytes at a time when the source
// lies at least eight bytes before (every word read is then final); the
// last word ends where the match ends, overlapping the one before. Byte by
// byte otherwise: a distance below the length repeats the last bytes, and
// each read is of a byte already written.
LZMA_INLINE void CopyMatch(uint8_t* dst, const uint8_t* src, uint32_t len, uint32_t rep0) {
  if (src < dst && rep0 >= 7 && len >= 8) {
    uint8_t* const end = dst + len;
    uint64_t word;
    do {
      std::memcpy(&word, src, 8);
      std::memcpy(dst, &word, 8);
      src += 8;
      dst += 8;
    } while (dst + 8 <= end);
    const uint32_t back = static_cast<uint32_t>(dst + 8 - end);
    std::memcpy(&word, src - back, 8);
    std::memcpy(end - 8, &word, 8);
    return;
  }
  const uint8_t* const srcEnd = src + len;
  do *dst++ = *src++; while (src != srcEnd);
}

inline uint32_t NextStateAfterLiteral(uint32_t state) { return state < 4 ? 0 : state < 10 ? state - 3 : state - 6; }

std::string Number(uint64_t n) { return std::to_string(n); }

}  // namespace

uint32_t Header::Window() const {
  const uint32_t dict = std::max(dictionarySize, kMinDictionary);
  return size < dict ? static_cast<uint32_t>(size) : dict;
}

bool ReadHeader(const uint8_t* data, size_t size, Header& header, DecodeReport* report) {
  auto fault = [&](std::string what, int64_t offset) {
    if (report) *report = DecodeReport{false, std::move(what), offset};
    return false;
  };
  if (size < kHeaderSize) return fault("stream cut short in its header", static_cast<int64_t>(size));
  Header h;
  h.filter = data[0];
  if (h.filter != kFilterNone && h.filter != kFilterX86) return fault("unknown filter " + Number(h.filter), 0);
  uint32_t props = data[kPropertiesAt];
  if (props >= kPropertiesLimit)
    return fault("properties byte " + Number(props) + " is no lc/lp/pb", kPropertiesAt);
  h.lc = props % (kMaxLc + 1);
  props /= kMaxLc + 1;
  h.lp = props % (kMaxLp + 1);
  h.pb = props / (kMaxLp + 1);
  if (h.lc + h.lp > kMaxLcPlusLp)
    return fault("lc " + Number(h.lc) + " + lp " + Number(h.lp) + " above " + Number(kMaxLcPlusLp), kPropertiesAt);
  h.dictionarySize = 0;
  for (int i = 3; i >= 0; --i) h.dictionarySize = h.dictionarySize << 8 | data[kDictionaryAt + i];
  if (h.dictionarySize > kMaxDictionary)
    return fault("dictionary of " + Number(h.dictionarySize) + " bytes above the limit of " + Number(kMaxDictionary),
                 kDictionaryAt);
  h.size = 0;
  for (int i = 7; i >= 0; --i) h.size = h.size << 8 | data[kSizeAt + i];
  header = h;
  return true;
}

class Decoder {
 public:
  Decoder(Sink& sink, DecodeReport* report, size_t piece)
      : sink_(sink), report_(report), piece_(static_cast<uint32_t>(std::clamp<size_t>(piece, 1, kMaxPiece))) {}

  bool Feed(const uint8_t* data, size_t n);
  void Finish();
  uint64_t produced() const { return produced_; }
  bool wellFormed() const { return !faulted_; }
  uint64_t consumed() const { return readTo_; }

 private:
  enum class Phase { kHeader, kRangeStart, kSymbols };
  // Why the hot loop returned.
  enum class Stop { kInput, kOutput, kMatch, kDistance, kRepeatBeforeData };

  size_t Run(const uint8_t* data, size_t n, bool final);
  bool Start(const uint8_t* header);
  const uint8_t* DecodeSymbols(const uint8_t* p, const uint8_t* end, bool final);
  template <bool kTail>
  Stop Symbols(const uint8_t*& in, const uint8_t* inLimit);
  bool AtDeclaredEnd(const uint8_t*& p, const uint8_t* end, bool final);
  bool CopyPending(uint64_t offset);
  void MakeRoom();
  void SetOutputLimit();
  void HandOn();
  void Put(const uint8_t* data, size_t n);
  void End(uint64_t streamEnd);
  void Fault(const std::string& what, uint64_t offset);
  uint64_t OffsetOf(const uint8_t* p) const { return inputBase_ + static_cast<uint64_t>(p - runData_); }

  Sink& sink_;
  DecodeReport* report_;
  const uint32_t piece_;

  Phase phase_ = Phase::kHeader;
  bool done_ = false;
  bool ended_ = false;  // the stream's end reached, well formed
  bool faulted_ = false;
  uint64_t streamEnd_ = 0;

  // Input: the buffer being read (runData_) starts at this stream offset.
  uint64_t inputBase_ = 0;
  // Where the symbols decoded so far end: set before each piece of output
  // can go to the sink.
  uint64_t readTo_ = 0;
  const uint8_t* runData_ = nullptr;
  uint8_t carry_[kCarry + kMaxSymbolInput];
  size_t carryLen_ = 0;

  // Header.
  uint32_t lc_ = 0, lpMask_ = 0, pbMask_ = 0;
  uint64_t size_ = kUnknownSize;

  // Window and output.
  std::unique_ptr<uint8_t[]> window_;
  uint32_t windowSize_ = 0;
  uint32_t pos_ = 0;       // the next byte's place in the window
  uint32_t handed_ = 0;    // what lies before, from the last wrap, has reached the sink
  uint32_t outLimit_ = 0;  // the hot loop writes below this
  bool full_ = false;      // the window has wrapped: all of it holds decoded bytes
  uint64_t total_ = 0;     // bytes decoded
  uint64_t produced_ = 0;  // bytes handed to the sink
  uint32_t pending_ = 0;   // bytes of the current match still to copy (from rep_[0])

  // The x86 filter and its buffer: one piece plus the 4 bytes it may hold.
  bool x86_ = false;
  X86Decoder x86Decoder_;
  std::unique_ptr<uint8_t[]> filtered_;
  size_t filteredHeld_ = 0;

  // Range coder and model.
  uint32_t range_ = 0, code_ = 0;
  uint32_t state_ = 0;
  uint32_t rep_[4] = {0, 0, 0, 0};
  uint32_t distance_ = 0;  // the distance that stopped the hot loop
  uint16_t probs_[kModelSize];
};

void Decoder::Fault(const std::string& what, uint64_t offset) {
  if (!faulted_) {
    faulted_ = true;
    if (report_) *report_ = DecodeReport{false, what, static_cast<int64_t>(offset)};
    // What was decoded before the fault goes on; bytes the x86 filter
    // still holds do not, since what follows could have changed them.
    if (window_) HandOn();
  }
  done_ = true;
}

// The header read and checked; the window allocated.
bool Decoder::Start(const uint8_t* data) {
  Header h;
  if (!ReadHeader(data, kHeaderSize, h, report_)) {
    faulted_ = done_ = true;
    return false;
  }
  lc_ = h.lc;
  lpMask_ = (1u << h.lp) - 1;
  pbMask_ = (1u << h.pb) - 1;
  size_ = h.size;
  windowSize_ = h.Window();
  x86_ = h.filter == kFilterX86;
  if (windowSize_ > 0) {
    try {
      window_.reset(new uint8_t[windowSize_]);
      if (x86_) filtered_.reset(new uint8_t[std::min(piece_, windowSize_) + 4]);
    } catch (const std::bad_alloc&) {
      window_.reset();
      Fault("no memory for a window of " + Number(windowSize_) + " bytes", kDictionaryAt);
      if (report_) report_->outOfMemory = true;
      return false;
    }
    // The byte before the first, as the literal coder sees it.
    window_[windowSize_ - 1] = 0;
  }
  std::fill(std::begin(probs_), std::end(probs_), kProbInit);
  SetOutputLimit();
  return true;
}

// The x86 filter's output, to the sink in pieces of at most piece_.
void Decoder::Put(const uint8_t* data, size_t n) {
  for (size_t at = 0; at < n; at += piece_) {
    const size_t part = std::min<size_t>(piece_, n - at);
    sink_.Write(data + at, part);
    produced_ += part;
  }
}

void Decoder::HandOn() {
  const uint32_t n = pos_ - handed_;
  if (n == 0) return;
  const uint8_t* from = window_.get() + handed_;
  handed_ = pos_;
  if (!x86_) {
    sink_.Write(from, n);
    produced_ += n;
    return;
  }
  uint8_t* buf = filtered_.get();
  std::memcpy(buf + filteredHeld_, from, n);
  const size_t have = filteredHeld_ + n;
  const size_t ready = x86Decoder_.Convert(buf, have);
  // With the bytes it held, the filter may have more than a piece ready.
  Put(buf, ready);
  filteredHeld_ = have - ready;
  std::memmove(buf, buf + ready, filteredHeld_);
}

// The stream ended well: everything goes to the sink, the x86 filter's
// last bytes as they are.
void Decoder::End(uint64_t streamEnd) {
  HandOn();
  Put(filtered_.get(), filteredHeld_);
  filteredHeld_ = 0;
  ended_ = done_ = true;
  streamEnd_ = streamEnd;
}

// Hands on a full piece, wraps at the window's end.
void Decoder::MakeRoom() {
  if (pos_ == windowSize_) {
    HandOn();
    pos_ = handed_ = 0;
    full_ = true;
  } else if (pos_ - handed_ >= piece_) {
    HandOn();
  }
  SetOutputLimit();
}

void Decoder::SetOutputLimit() {
  uint64_t limit = std::min<uint64_t>(windowSize_, uint64_t(handed_) + piece_);
  if (size_ != kUnknownSize) limit = std::min<uint64_t>(limit, pos_ + (size_ - total_));
  outLimit_ = static_cast<uint32_t>(limit);
}

// The match that stopped the hot loop, in full generality: across the
// output limit, the window's end, its source's wrap.
bool Decoder::CopyPending(uint64_t offset) {
  if (size_ != kUnknownSize && pending_ > size_ - total_) {
    Fault("match of " + Number(pending_) + " bytes runs past the declared size", offset);
    return false;
  }
  uint8_t* const w = window_.get();
  const uint32_t rep0 = rep_[0];
  while (pending_ > 0) {
    MakeRoom();
    uint32_t n = std::min(pending_, outLimit_ - pos_);
    uint32_t from = pos_ > rep0 ? pos_ - rep0 - 1 : pos_ + windowSize_ - rep0 - 1;
    pending_ -= n;
    total_ += n;
    while (n-- > 0) {
      w[pos_++] = w[from++];
      if (from == windowSize_) from = 0;
    }
  }
  SetOutputLimit();
  return true;
}

template <bool kTail>
Decoder::Stop Decoder::Symbols(const uint8_t*& in, const uint8_t* const inLimit) {
  RangeDecoder rc{range_, code_, in};
  uint16_t* const probs = probs_;
  uint8_t* const w = window_.get();
  const uint32_t windowSize = windowSize_;
  const uint32_t outLimit = outLimit_;
  const bool full = full_;
  const uint32_t lc = lc_, lpMask = lpMask_, pbMask = pbMask_;
  uint32_t pos = pos_;
  const uint32_t startPos = pos;
  uint32_t processed = static_cast<uint32_t>(total_);  // low bits: the position's state
  uint32_t state = state_;
  uint32_t rep0 = rep_[0], rep1 = rep_[1], rep2 = rep_[2], rep3 = rep_[3];
  uint32_t symbolPos = pos;  // kTail: where the symbol being decoded began
  Stop stop = Stop::kOutput;

  while (pos < outLimit) {
    if (rc.in > inLimit) {
      stop = Stop::kInput;
      break;
    }
    if (kTail) symbolPos = pos;
    const uint32_t posState = processed & pbMask;
    if (!rc.Bit(probs[kIsMatch + state * kPosStatesMax + posState])) {
      const uint32_t previous = w[(pos ? pos : windowSize) - 1];
      uint16_t* const lit =
          probs + kLiteral + kLiteralCoderSize * (((processed & lpMask) << lc) + (previous >> (8 - lc)));
      uint32_t s;
      if (state < kFirstMatchState) {
        s = rc.Tree<8>(lit);
      } else {
        // After a match the byte at rep0 is the likely one.
        s = rc.MatchedLiteral(lit, w[pos > rep0 ? pos - rep0 - 1 : pos + windowSize - rep0 - 1]);
      }
      w[pos++] = static_cast<uint8_t>(s);
      ++processed;
      state = NextStateAfterLiteral(state);
      continue;
    }

    uint32_t len;
    if (!rc.Bit(probs[kIsRep + state])) {
      len = DecodeLength(rc, probs + kLenCoder, posState);
      state = state < kFirstMatchState ? 7 : 10;
      const uint32_t dist = DecodeDistance(rc, probs, len);
      if (dist >= pos && (!full || dist >= windowSize)) {
        // The end marker, a distance past what was decoded, or a damaged
        // range coder: sorted out outside.
        distance_ = dist;
        stop = Stop::kDistance;
        break;
      }
      rep3 = rep2;
      rep2 = rep1;
      rep1 = rep0;
      rep0 = dist;
    } else {
      if (pos == 0 && !full) {
        stop = Stop::kRepeatBeforeData;
        break;
      }
      if (!rc.Bit(probs[kIsRepG0 + state])) {
        if (!rc.Bit(probs[kIsRep0Long + state * kPosStatesMax + posState])) {
          // One byte from rep0.
          state = state < kFirstMatchState ? 9 : 11;
          w[pos] = w[pos > rep0 ? pos - rep0 - 1 : pos + windowSize - rep0 - 1];
          ++pos;
          ++processed;
          continue;
        }
      } else {
        uint32_t dist;
        if (!rc.Bit(probs[kIsRepG1 + state])) {
          dist = rep1;
        } else {
          if (!rc.Bit(probs[kIsRepG2 + state])) {
            dist = rep2;
          } else {
            dist = rep3;
            rep3 = rep2;
          }
          rep2 = rep1;
        }
        rep1 = rep0;
        rep0 = dist;
      }
      len = DecodeLength(rc, probs + kRepLenCoder, posState);
      state = state < kFirstMatchState ? 8 : 11;
    }

    len += kMatchMinLen;
    const uint32_t from = pos > rep0 ? pos - rep0 - 1 : pos + windowSize - rep0 - 1;
    if (len > outLimit - pos || len > windowSize - from) {
      pending_ = len;
      stop = Stop::kMatch;
      break;
    }
    CopyMatch(w + pos, w + from, len, rep0);
    pos += len;
    processed += len;
  }

  if (kTail && rc.in > inLimit) {
    // The last symbol read past the stream's bytes: it is taken back.
    processed -= pos - symbolPos;
    pos = symbolPos;
    pending_ = 0;
    stop = Stop::kInput;
  }
  range_ = rc.range;
  code_ = rc.code;
  in = rc.in;
  total_ += pos - startPos;
  pos_ = pos;
  state_ = state;
  rep_[0] = rep0;
  rep_[1] = rep1;
  rep_[2] = rep2;
  rep_[3] = rep3;
  (void)processed;  // its low bits are total_'s
  return stop;
}

// At the declared size: the stream ends there, with the range coder at
// rest, or with an end marker. True when decoding has ended (either way,
// or at a fault); false when more input is needed first.
bool Decoder::AtDeclaredEnd(const uint8_t*& p, const uint8_t* end, bool final) {
  if (code_ == 0) {
    End(OffsetOf(p));
    return true;
  }
  if (!final && static_cast<size_t>(end - p) < kMaxSymbolInput) return false;
  RangeDecoder rc{range_, code_, p};
  const uint32_t posState = static_cast<uint32_t>(total_) & pbMask_;
  const bool match =
      rc.Bit(probs_[kIsMatch + state_ * kPosStatesMax + posState]) && !rc.Bit(probs_[kIsRep + state_]);
  uint32_t dist = 0;
  if (match) dist = DecodeDistance(rc, probs_, DecodeLength(rc, probs_ + kLenCoder, posState));
  if (rc.in > end) {
    Fault("stream cut short", OffsetOf(end));
    return true;
  }
  p = rc.in;
  if (!match || dist != kEndMarker) {
    Fault("data past the declared size", OffsetOf(p));
  } else if (rc.code != 0) {
    Fault("range coder not at rest after the end marker", OffsetOf(p));
  } else {
    End(OffsetOf(p));
  }
  return true;
}

// Symbols from p while the input allows: with final, to its end (the
// buffer then has kMaxSymbolInput readable bytes after it); otherwise
// only with kMaxSymbolInput bytes in hand. Returns where it stopped.
const uint8_t* Decoder::DecodeSymbols(const uint8_t* p, const uint8_t* end, bool final) {
  for (;;) {
    readTo_ = OffsetOf(p);
    if (pending_ > 0 && !CopyPending(OffsetOf(p))) return p;
    if (size_ != kUnknownSize && total_ == size_) {
      AtDeclaredEnd(p, end, final);
      return p;
    }
    MakeRoom();
    const uint8_t* inLimit = end;
    if (!final) {
      if (static_cast<size_t>(end - p) < kMaxSymbolInput) return p;
      inLimit = end - kMaxSymbolInput;
    }
    switch (final ? Symbols<true>(p, inLimit) : Symbols<false>(p, inLimit)) {
      case Stop::kOutput:
      case Stop::kMatch:
        continue;
      case Stop::kInput:
        if (final) Fault("stream cut short", OffsetOf(end));
        return p;
      case Stop::kRepeatBeforeData:
        Fault("repeated match before any byte", OffsetOf(p));
        return p;
      case Stop::kDistance:
        if (code_ >= range_) {
          Fault("range coder out of step", OffsetOf(p));
        } else if (distance_ != kEndMarker) {
          const uint64_t reach = full_ ? windowSize_ : pos_;
          Fault("distance " + Number(uint64_t(distance_) + 1) + " beyond the " + Number(reach) +
                    " bytes in the window",
                OffsetOf(p));
        } else if (size_ != kUnknownSize) {
          Fault("end marker before the declared size", OffsetOf(p));
        } else if (code_ != 0) {
          Fault("range coder not at rest after the end marker", OffsetOf(p));
        } else {
          End(OffsetOf(p));
        }
        return p;
    }
  }
}

// Decodes what data[0, n) allows and returns how many of its bytes it
// used. Without final, what it leaves is fewer than kMaxSymbolInput bytes
// unless decoding has ended.
size_t Decoder::Run(const uint8_t* data, size_t n, bool final) {
  runData_ = data;
  const uint8_t* p = data;
  const uint8_t* const end = data + n;
  while (!done_) {
    if (phase_ == Phase::kHeader) {
      if (n < kHeaderSize) {
        if (final) Fault("stream cut short in its header", OffsetOf(end));
        break;
      }
      if (!Start(p)) break;
      p += kHeaderSize;
      phase_ = Phase::kRangeStart;
    } else if (phase_ == Phase::kRangeStart) {
      if (static_cast<size_t>(end - p) < kRangeCoderStart) {
        if (final) Fault("stream cut short", OffsetOf(end));
        break;
      }
      if (p[0] != 0) {
        Fault("range coder does not start with a zero byte", OffsetOf(p));
        break;
      }
      range_ = 0xFFFFFFFF;
      code_ = uint32_t(p[1]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 8 | p[4];
      // The code lies below the range in every stream an encoder writes.
      if (code_ == range_) {
        Fault("range coder starts out of range", OffsetOf(p + 1));
        break;
      }
      p += kRangeCoderStart;
      phase_ = Phase::kSymbols;
    } else {
      p = DecodeSymbols(p, end, final);
      break;
    }
  }
  return static_cast<size_t>(p - data);
}

bool Decoder::Feed(const uint8_t* data, size_t n) {
  while (n > 0 && !done_) {
    if (carryLen_ > 0) {
      // The bytes carried over joined by the head of this piece; once
      // decoding has read past them, it goes on in the piece itself.
      const size_t held = carryLen_;
      const size_t take = std::min(n, kCarry - held);
      std::memcpy(carry_ + held, data, take);
      const size_t used = Run(carry_, held + take, false);
      inputBase_ += used;
      if (used >= held) {
        carryLen_ = 0;
        data += used - held;
        n -= used - held;
      } else {
        carryLen_ = held + take - used;
        std::memmove(carry_, carry_ + used, carryLen_);
        data += take;
        n -= take;
        if (done_) n += carryLen_;
      }
      continue;
    }
    const size_t used = Run(data, n, false);
    inputBase_ += used;
    data += used;
    n -= used;
    if (done_) break;
    std::memcpy(carry_, data, n);
    carryLen_ = n;
    n = 0;
  }
  readTo_ = std::max(readTo_, inputBase_);
  // n is now what the stream did not use.
  if (ended_ && !faulted_ && n > 0) Fault("bytes after the end of the stream", streamEnd_);
  return !done_;
}

void Decoder::Finish() {
  if (done_) return;
  std::memset(carry_ + carryLen_, 0, kMaxSymbolInput);
  const size_t used = Run(carry_, carryLen_, true);
  if (!done_) Fault("stream cut short", inputBase_ + carryLen_);
  if (ended_ && !faulted_ && used < carryLen_) Fault("bytes after the end of the stream", streamEnd_);
}

StreamDecoder::StreamDecoder(Sink& sink, DecodeReport* report, size_t piece)
    : d_(std::make_unique<Decoder>(sink, report, piece)) {
  if (report) *report = DecodeReport{};
}

StreamDecoder::~StreamDecoder() = default;

bool StreamDecoder::Feed(const uint8_t* data, size_t size) { return d_->Feed(data, size); }

void StreamDecoder::Finish() { d_->Finish(); }

uint64_t StreamDecoder::produced() const { return d_->produced(); }

bool StreamDecoder::wellFormed() const { return d_->wellFormed(); }

uint64_t StreamDecoder::consumed() const { return d_->consumed(); }

uint64_t Decode(const uint8_t* data, size_t size, Sink& sink, DecodeReport* report, size_t piece) {
  StreamDecoder d(sink, report, piece);
  d.Feed(data, size);
  d.Finish();
  return d.produced();
}

}  // namespace lzma
