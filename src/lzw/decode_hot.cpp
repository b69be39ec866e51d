// The decoder's per-code paths, built for speed where the rest of it
// (decode.cpp) is built for size: the clean generation's loop, the general
// step, the dictionary walk of a damaged generation, and the loop that
// takes turns between them (once per code while the table is full).
#include "decoder.h"

namespace lzw {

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
      FaultAfterClear(code);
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
    FaultAboveNext(code);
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

}  // namespace lzw
