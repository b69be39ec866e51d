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
//
// Output: in one array for DeLZW (whole mode), or streamed. A stream's
// output lives in a buffer of its own that holds one dictionary generation:
// what the entries point into. It is handed to the sink in pieces as it
// grows and starts over at every ClearCode. Once no new entry can point
// into fresh output (the table is full, or the generation is damaged),
// what comes after the last byte an entry can reach is handed on and its
// room used again. So the buffer is bounded by the largest generation the
// format allows (3838 codes, at most about 7.4 MB), whatever the output.
//
// Input: a whole stream in memory is read where it lies. A stream that
// arrives in pieces is read from each piece directly; the few bytes at a
// piece's end that cannot make a whole code yet are carried over to the
// next one.
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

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

}  // namespace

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
  void Init() {
    for (uint32_t c = 0; c < 256; ++c) span_[c] = Span{kLiterals.byte + c, 1};
    span_[kClearCode] = span_[kEndCode] = Span{nullptr, 0};
    Reset();
  }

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

  void Fault(const std::string& what, uint64_t offset) {
    if (report_ && report_->wellFormed) {
      report_->wellFormed = false;
      report_->problem = what;
      report_->offset = static_cast<int64_t>(offset);
      if (stopAtFault_) stopped_ = true;
    }
  }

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

// Gives the output buffer room for `want` bytes; every pointer into it
// moves along.
void Decoder::Grow(size_t want) {
  if (want <= out_vec_.size()) return;
  uint32_t spanEnd = clean_ ? std::min(nextCode_, kTableSize) : cleanLimit_;
  std::vector<size_t> offsets(kTableSize);
  for (uint32_t e = kFirstFree; e < spanEnd; ++e) offsets[e] = static_cast<size_t>(span_[e].from - base_);
  auto at = [&](uint8_t* p) { return p ? static_cast<size_t>(p - base_) : SIZE_MAX; };
  const size_t prevAt = at(prev_), outAt = at(out_), handedAt = at(handedTo_), keepAt = at(keep_);
  out_vec_.reserve(want);  // exactly: resize alone would double the capacity
  out_vec_.resize(want);
  base_ = out_vec_.data();
  auto back = [&](size_t o) { return o == SIZE_MAX ? nullptr : base_ + o; };
  for (uint32_t e = kFirstFree; e < spanEnd; ++e) span_[e].from = base_ + offsets[e];
  prev_ = back(prevAt);
  out_ = back(outAt);
  handedTo_ = back(handedAt);
  keep_ = back(keepAt);
}

// A stream's output starts at the buffer's start, which holds at least
// two pieces; a buffer kept from an earlier stream is used as it is.
void Decoder::StartOutput() {
  base_ = out_vec_.data();
  Grow(2 * piece_ + kSlack);
  out_ = handedTo_ = base_;
  stop_ = out_ + piece_;
}

// Every member that a stream changes, back as the constructor leaves it;
// only the output buffer stays (with no entry pointing into it, nothing of
// it is read before it is written again) and the literal spans, which no
// stream changes.
void Decoder::Restart(Sink& sink, DecodeReport* report, bool stopAtFault) {
  sink_ = &sink;
  report_ = report;
  stopAtFault_ = stopAtFault && report;
  src_ = nullptr;
  n_ = 0;
  final_ = false;
  bit_ = 0;
  inputBase_ = 0;
  carryLen_ = 0;
  codeAt_ = 0;
  base_ = out_ = stop_ = handedTo_ = keep_ = nullptr;
  handedOn_ = 0;
  started_ = ended_ = stopped_ = done_ = false;
  oldCode_ = 0;
  clean_ = false;
  cleanLimit_ = kFirstFree;
  prev_ = nullptr;
  prevLength_ = 0;
  Reset();
}

void Decoder::HandOn() {
  if (out_ > handedTo_) {
    sink_->Write(handedTo_, static_cast<size_t>(out_ - handedTo_));
    handedOn_ += static_cast<uint64_t>(out_ - handedTo_);
  }
  handedTo_ = out_;
}

// Room for the next string. False when decoding must end.
bool Decoder::MakeRoom() {
  if (whole_) {
    const size_t used = static_cast<size_t>(out_ - base_);
    if (used > kMaxOutput) {
      Fault("output larger than 2 GB", inputBase_ + BytePos());
      return false;
    }
    Grow(std::max(out_vec_.size() * 2, used + kSlack + 65536));
    stop_ = base_ + out_vec_.size() - kSlack;
    return true;
  }
  if (out_ - handedTo_ >= static_cast<ptrdiff_t>(piece_) || out_ + kSlack > base_ + out_vec_.size()) {
    HandOn();
    // No entry can point into new output any more: its room is used again.
    if (!clean_ || nextCode_ >= kTableSize) {
      if (!keep_) keep_ = out_;
      out_ = handedTo_ = keep_;
    }
  }
  if (out_ + piece_ + kSlack > base_ + out_vec_.size()) {
    const size_t need = static_cast<size_t>(out_ - base_) + piece_ + kSlack;
    Grow(std::max(need, std::min(out_vec_.size() * 2, kGenerationBound + piece_ + kSlack)));
  }
  stop_ = out_ + piece_;
  return true;
}

// Codes of a clean generation, as long as nothing unusual comes: returns at
// ClearCode, EndCode, a code above NextCode, a full table, the last four
// input bytes or the output's stop, before consuming that code. All state
// is in locals here: the output writes could alias any member.
void Decoder::FastLoop() {
  // The input as a byte pointer and a bit within that byte, in 32 bits:
  // on 32-bit x86 a 64-bit bit counter costs a register pair and carries.
  const uint8_t* p = src_ + (bit_ >> 3);
  uint32_t bits = static_cast<uint32_t>(bit_ & 7);
  const uint8_t* const pStop = n_ >= 4 ? src_ + n_ - 3 : src_;  // 4 bytes readable before it
  uint8_t* out = out_;
  uint8_t* const stop = stop_;
  uint32_t width = width_, mask = (1u << width) - 1;
  uint32_t nextCode = nextCode_;
  uint8_t* prev = prev_;
  uint32_t prevLength = prevLength_;
  Span* const span = span_;

  while (p < pStop && out <= stop) {
    const uint32_t code = (Load32(p) >> bits) & mask;
    uint32_t length;
    if (code < nextCode) {
      const Span s = span[code];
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
    bits += width;
    p += bits >> 3;
    bits &= 7;
    span[nextCode] = Span{prev, prevLength + 1};
    oldCode_ = code;  // a store only: nothing here reads it
    prev = out;
    prevLength = length;
    out += length;
    if (++nextCode > mask) {  // NextCode reached the width's limit, mask + 1
      if (nextCode == kTableSize) break;
      ++width;
      mask = mask * 2 + 1;
    }
  }

  out_ = out;
  bit_ = uint64_t(p - src_) * 8 + bits;
  width_ = width;
  nextCode_ = nextCode;
  widthLimit_ = nextCode < kTableSize ? mask + 1 : kTableSize;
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
  codeAt_ = inputBase_ + BytePos();
  uint32_t code = ReadCode();
  if (code == kEndCode) {
    if (final_ && bit_ > uint64_t(n_) * 8) Fault("end code runs past the end of the input", codeAt_);
    ended_ = true;
    return false;
  }
  if (code == kClearCode) {
    Reset();
    if (final_ && BytePos() >= n_) return false;
    if (sink_) {
      // The old generation is done with: it goes on, and its room is used
      // again from the start.
      HandOn();
      out_ = handedTo_ = base_;
      keep_ = nullptr;
      stop_ = out_ + piece_;
    }
    codeAt_ = inputBase_ + BytePos();
    code = ReadCode();
    clean_ = code < 256;
    cleanLimit_ = kFirstFree;
    if (!clean_) {
      Fault("code " + std::to_string(code) + " after a clear code is not a single byte", codeAt_);
      if (stopped_) return false;
    }
    // Entries 256 and up hold a zero Ch right after a reset.
    *out_ = clean_ ? static_cast<uint8_t>(code) : 0;
    prev_ = out_++;
    prevLength_ = 1;
    oldCode_ = code;
    return true;
  }
  if (nextCode_ >= kTableSize) {
    Fault("code after a full dictionary without a clear code", codeAt_);
    if (stopped_) return false;
  } else if (code > nextCode_) {
    Fault("code " + std::to_string(code) + " above the next free code " + std::to_string(nextCode_),
          codeAt_);
    if (report_) ++report_->codesAboveNext;
    if (stopped_) return false;
    if (clean_) {
      clean_ = false;
      cleanLimit_ = nextCode_;
    }
  }
  if (!clean_) {
    DecodeByWalk(code);
    return !stopped_;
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

// Until a ClearCode and a byte code start a clean generation, the walk
// decodes: without a leading ClearCode the first entries continue into
// strings that never appeared in the output.
void Decoder::CheckStart() {
  started_ = true;
  const uint64_t at = bit_;
  if (ReadCode() != kClearCode) Fault("stream does not begin with a clear code", 0);
  bit_ = at;
}

// Decodes what the input in hand allows; done_ once decoding has ended.
void Decoder::Run() {
  if (done_) return;
  if (!started_) {
    if (!CanRead()) return;
    CheckStart();
  }
  while (!stopped_ && CanRead()) {
    if (out_ > stop_ && !MakeRoom()) break;
    if (clean_ && nextCode_ < kTableSize) {
      FastLoop();
      if (!CanRead()) break;
      if (out_ > stop_) continue;
    }
    if (!Step()) break;
  }
  if (ended_ || stopped_ || (final_ && !CanRead()) || (whole_ && out_ > stop_ && CanRead())) {
    done_ = true;
  }
}

void Decoder::DecodeAll(const uint8_t* data, size_t n) {
  if (whole_) {
    // Twice the input holds the programs and libraries the installer carries
    // (they shrink to about 55-60%), so a payload is decoded into one buffer
    // next to its packed copy. Better-packed files grow the buffer by
    // doubling; an exact size would need a second pass over the codes,
    // which doubles the work.
    out_vec_.resize(std::min(n * 2, size_t(1) << 26) + kSlack);
    base_ = out_ = out_vec_.data();
    stop_ = base_ + out_vec_.size() - kSlack;
  } else {
    StartOutput();
  }
  SetInput(data, n, true);
  Run();
  Finish();
}

bool Decoder::Feed(const uint8_t* data, size_t n) {
  if (!base_) StartOutput();
  while (n > 0 && !done_) {
    if (carryLen_ > 0) {
      // Join the bytes carried over with the head of this piece, read what
      // that allows, and go on in the piece itself once there.
      const size_t take = std::min(n, sizeof carry_ - carryLen_);
      std::memcpy(carry_ + carryLen_, data, take);
      const size_t held = carryLen_;
      SetInput(carry_, held + take, false);
      Run();
      if (done_) break;
      const size_t used = BytePos();
      if (used >= held) {
        data += used - held;
        n -= used - held;
        inputBase_ += used;
        bit_ &= 7;
        carryLen_ = 0;
        continue;
      }
      std::memmove(carry_, carry_ + used, held + take - used);
      carryLen_ = held + take - used;
      inputBase_ += used;
      bit_ &= 7;
      data += take;
      n -= take;
      continue;
    }
    SetInput(data, n, false);
    Run();
    if (done_) break;
    // Fewer than kAhead bytes are left: they wait for the next piece.
    const size_t used = BytePos();
    carryLen_ = n - used;
    std::memcpy(carry_, data + used, carryLen_);
    inputBase_ += used;
    bit_ &= 7;
    n = 0;
  }
  return !done_;
}

void Decoder::Finish() {
  if (!done_ && !final_) {
    SetInput(carry_, carryLen_, true);
    Run();
  }
  const uint64_t total = inputBase_ + n_;
  // An empty stream holds no codes to find fault with.
  if (!ended_ && !stopped_ && total > 0) Fault("stream ends without an end code", total);
  done_ = true;
  if (sink_) HandOn();
}

StreamDecoder::StreamDecoder(Sink& sink, DecodeReport* report, bool stopAtFault, size_t piece)
    : d_(std::make_unique<Decoder>(sink, report, stopAtFault, piece)) {
  if (report) *report = DecodeReport{};
}

StreamDecoder::~StreamDecoder() = default;

bool StreamDecoder::Feed(const uint8_t* data, size_t size) { return d_->Feed(data, size); }

void StreamDecoder::Finish() { d_->Finish(); }

void StreamDecoder::Restart(Sink& sink, DecodeReport* report, bool stopAtFault) {
  if (report) *report = DecodeReport{};
  d_->Restart(sink, report, stopAtFault);
}

uint64_t StreamDecoder::produced() const { return d_->produced(); }

uint64_t StreamDecoder::consumed() const { return d_->consumed(); }

uint64_t Decode(const uint8_t* data, size_t size, Sink& sink, DecodeReport* report,
                bool stopAtFault, size_t piece) {
  if (report) *report = DecodeReport{};
  // The tables take about 100 KB: off the stack.
  auto d = std::make_unique<Decoder>(sink, report, stopAtFault, piece);
  d->DecodeAll(data, size);
  return d->produced();
}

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
  auto decoder = std::make_unique<Decoder>(Dst, report);
  decoder->DecodeAll(Src.data(), n);
  const size_t count = static_cast<size_t>(decoder->produced());
  Dst.resize(count);
  return static_cast<int32_t>(count);
}

}  // namespace lzw
