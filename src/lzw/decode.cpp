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
#include <memory>

#include "decoder.h"

namespace lzw {
namespace {

// Every byte value, so that a single-byte code is a string like any other;
// the tail leaves room for a sixteen-byte read.
struct Literals {
  uint8_t byte[256 + 16] = {};
  Literals() {
    for (int i = 0; i < 256; ++i) byte[i] = static_cast<uint8_t>(i);
  }
};
const Literals kLiterals;

}  // namespace

void Decoder::Init() {
  for (uint32_t c = 0; c < 256; ++c) span_[c] = Span{kLiterals.byte + c, 1};
  span_[kClearCode] = span_[kEndCode] = Span{nullptr, 0};
  Reset();
}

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

void Decoder::Fault(const std::string& what, uint64_t offset) {
  if (report_ && report_->wellFormed) {
    report_->wellFormed = false;
    report_->problem = what;
    report_->offset = static_cast<int64_t>(offset);
    if (stopAtFault_) stopped_ = true;
  }
}

void Decoder::FaultAfterClear(uint32_t code) {
  Fault("code " + std::to_string(code) + " after a clear code is not a single byte", codeAt_);
}

void Decoder::FaultAboveNext(uint32_t code) {
  Fault("code " + std::to_string(code) + " above the next free code " + std::to_string(nextCode_),
        codeAt_);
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
