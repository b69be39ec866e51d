// Streams of LZMA symbols written by hand, for the decoder's tests: a
// range encoder and the model, with no match finder - the test says which
// literal, match or repeat comes next, and may say one no encoder would
// (a distance past the data, a repeat before any byte, an early end
// marker), to see what the decoder makes of it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace lzmatest {

class SymbolWriter {
 public:
  SymbolWriter(uint32_t lc = 3, uint32_t lp = 0, uint32_t pb = 2)
      : lc_(lc), lpMask_((1u << lp) - 1), pbMask_((1u << pb) - 1), literal_(0x300u << (lc + lp), kInit) {
    for (auto* a : {&isMatch_[0][0], &isRep0Long_[0][0]}) std::fill(a, a + 12 * 16, kInit);
    for (auto* a : {isRep_, isRepG0_, isRepG1_, isRepG2_}) std::fill(a, a + 12, kInit);
    std::fill(&distSlot_[0][0], &distSlot_[0][0] + 256, kInit);
    std::fill(distSpecial_, distSpecial_ + 115, kInit);
    std::fill(align_, align_ + 16, kInit);
  }

  SymbolWriter& Literal(uint8_t byte) {
    Bit(isMatch_[state_][PosState()], 0);
    const uint32_t previous = history_.empty() ? 0 : history_.back();
    uint16_t* probs = &literal_[0x300 * ((((Position() & lpMask_) << lc_)) + (previous >> (8 - lc_)))];
    uint32_t s = 1;
    bool steered = state_ >= 7;
    const uint32_t matchByte = steered ? At(rep_[0] + 1) : 0;
    for (int i = 7; i >= 0; --i) {
      const uint32_t bit = (byte >> i) & 1;
      if (steered) {
        const uint32_t matchBit = (matchByte >> i) & 1;
        Bit(probs[((1 + matchBit) << 8) + s], bit);
        steered = matchBit == bit;
      } else {
        Bit(probs[s], bit);
      }
      s = (s << 1) | bit;
    }
    history_.push_back(byte);
    state_ = state_ < 4 ? 0 : state_ < 10 ? state_ - 3 : state_ - 6;
    return *this;
  }

  SymbolWriter& Text(const char* text) {
    while (*text) Literal(static_cast<uint8_t>(*text++));
    return *this;
  }

  // A new distance (1 = the byte before), len 2-273.
  SymbolWriter& Match(uint32_t distance, uint32_t len) {
    const uint32_t posState = PosState();
    Bit(isMatch_[state_][posState], 1);
    Bit(isRep_[state_], 0);
    Length(lenCoder_, len - 2, posState);
    Distance(distance - 1, len - 2);
    state_ = state_ < 7 ? 7 : 10;
    rep_[3] = rep_[2];
    rep_[2] = rep_[1];
    rep_[1] = rep_[0];
    rep_[0] = distance - 1;
    Copy(distance, len);
    return *this;
  }

  // The k-th last distance again (k 0-3), len 2-273.
  SymbolWriter& Repeat(uint32_t k, uint32_t len) {
    const uint32_t posState = PosState();
    Bit(isMatch_[state_][posState], 1);
    Bit(isRep_[state_], 1);
    Bit(isRepG0_[state_], k != 0);
    if (k == 0) {
      Bit(isRep0Long_[state_][posState], 1);
    } else {
      Bit(isRepG1_[state_], k != 1);
      if (k != 1) Bit(isRepG2_[state_], k != 2);
      const uint32_t dist = rep_[k];
      for (uint32_t i = k; i > 0; --i) rep_[i] = rep_[i - 1];
      rep_[0] = dist;
    }
    Length(repLenCoder_, len - 2, posState);
    state_ = state_ < 7 ? 8 : 11;
    Copy(rep_[0] + 1, len);
    return *this;
  }

  // One byte at the last distance.
  SymbolWriter& ShortRepeat() {
    const uint32_t posState = PosState();
    Bit(isMatch_[state_][posState], 1);
    Bit(isRep_[state_], 1);
    Bit(isRepG0_[state_], 0);
    Bit(isRep0Long_[state_][posState], 0);
    state_ = state_ < 7 ? 9 : 11;
    Copy(rep_[0] + 1, 1);
    return *this;
  }

  // A match of distance 2^32: the end of the stream.
  SymbolWriter& EndMarker() {
    const uint32_t posState = PosState();
    Bit(isMatch_[state_][posState], 1);
    Bit(isRep_[state_], 0);
    Length(lenCoder_, 0, posState);
    Distance(0xFFFFFFFF, 0);
    state_ = state_ < 7 ? 7 : 10;
    return *this;
  }

  // A match whose direct distance bits put the value at the very top of
  // the range coder's interval, where no encoder's value lies: the
  // decoder's code reaches its range there. False if no direct bit had
  // the odd range that takes.
  bool OutOfStepMatch() {
    const uint32_t posState = PosState();
    Bit(isMatch_[state_][posState], 1);
    Bit(isRep_[state_], 0);
    Length(lenCoder_, 0, posState);
    Tree(distSlot_[0], 63, 6);
    bool done = false;
    for (int i = 0; i < 26; ++i) {
      if (!done && (range_ & 1)) {
        low_ += range_ - 1;
        range_ = 1;
        Normalize();
        done = true;
        continue;
      }
      range_ >>= 1;
      Normalize();
    }
    ReverseTree(align_, 0, 4);
    return done;
  }

  // The range coder's bytes so far, flushed (the writer is done then).
  std::vector<uint8_t> Finish() {
    for (int i = 0; i < 5; ++i) ShiftLow();
    return out_;
  }

  // What a decoder makes of the symbols: valid ones only.
  const std::vector<uint8_t>& decoded() const { return history_; }

 private:
  static constexpr uint16_t kInit = 1024;
  static constexpr uint32_t kTop = 1u << 24;

  uint32_t Position() const { return static_cast<uint32_t>(history_.size()); }
  uint32_t PosState() const { return Position() & pbMask_; }
  uint8_t At(uint32_t distance) const {
    return distance <= history_.size() ? history_[history_.size() - distance] : 0;
  }
  void Copy(uint32_t distance, uint32_t len) {
    for (uint32_t i = 0; i < len; ++i) history_.push_back(At(distance));
  }

  void ShiftLow() {
    if (static_cast<uint32_t>(low_) < 0xFF000000u || (low_ >> 32) != 0) {
      const uint8_t carry = static_cast<uint8_t>(low_ >> 32);
      uint8_t next = cache_;
      do {
        out_.push_back(static_cast<uint8_t>(next + carry));
        next = 0xFF;
      } while (--pending_ != 0);
      cache_ = static_cast<uint8_t>(low_ >> 24);
    }
    ++pending_;
    low_ = (low_ & 0x00FFFFFF) << 8;
  }
  void Normalize() {
    while (range_ < kTop) {
      range_ <<= 8;
      ShiftLow();
    }
  }
  void Bit(uint16_t& p, uint32_t bit) {
    const uint32_t bound = (range_ >> 11) * p;
    if (bit == 0) {
      range_ = bound;
      p = static_cast<uint16_t>(p + ((2048 - p) >> 5));
    } else {
      low_ += bound;
      range_ -= bound;
      p = static_cast<uint16_t>(p - (p >> 5));
    }
    Normalize();
  }
  void Direct(uint32_t value, uint32_t bits) {
    while (bits-- > 0) {
      range_ >>= 1;
      if ((value >> bits) & 1) low_ += range_;
      Normalize();
    }
  }
  void Tree(uint16_t* probs, uint32_t value, uint32_t bits) {
    uint32_t m = 1;
    for (uint32_t i = bits; i-- > 0;) {
      const uint32_t bit = (value >> i) & 1;
      Bit(probs[m], bit);
      m = (m << 1) | bit;
    }
  }
  void ReverseTree(uint16_t* probs, uint32_t value, uint32_t bits) {
    uint32_t m = 1;
    for (uint32_t i = 0; i < bits; ++i) {
      const uint32_t bit = (value >> i) & 1;
      Bit(probs[m], bit);
      m = (m << 1) | bit;
    }
  }

  struct LengthCoder {
    uint16_t choice = kInit, choice2 = kInit;
    uint16_t low[16][8], mid[16][8], high[256];
    LengthCoder() {
      std::fill(&low[0][0], &low[0][0] + 128, kInit);
      std::fill(&mid[0][0], &mid[0][0] + 128, kInit);
      std::fill(high, high + 256, kInit);
    }
  };
  void Length(LengthCoder& c, uint32_t len, uint32_t posState) {
    if (len < 8) {
      Bit(c.choice, 0);
      Tree(c.low[posState], len, 3);
    } else if (len < 16) {
      Bit(c.choice, 1);
      Bit(c.choice2, 0);
      Tree(c.mid[posState], len - 8, 3);
    } else {
      Bit(c.choice, 1);
      Bit(c.choice2, 1);
      Tree(c.high, len - 16, 8);
    }
  }
  void Distance(uint32_t dist, uint32_t len) {
    uint32_t slot = dist;
    if (dist >= 4) {
      uint32_t top = 31;
      while (!((dist >> top) & 1)) --top;
      slot = (top << 1) | ((dist >> (top - 1)) & 1);
    }
    Tree(distSlot_[std::min<uint32_t>(len, 3)], slot, 6);
    if (slot < 4) return;
    const uint32_t bits = (slot >> 1) - 1;
    const uint32_t base = (2 | (slot & 1)) << bits;
    const uint32_t rest = dist - base;
    if (slot < 14) {
      ReverseTree(&distSpecial_[base - slot], rest, bits);
    } else {
      Direct(rest >> 4, bits - 4);
      ReverseTree(align_, rest & 15, 4);
    }
  }

  uint32_t lc_, lpMask_, pbMask_;
  std::vector<uint16_t> literal_;
  uint16_t isMatch_[12][16], isRep_[12], isRepG0_[12], isRepG1_[12], isRepG2_[12], isRep0Long_[12][16];
  uint16_t distSlot_[4][64], distSpecial_[115], align_[16];
  LengthCoder lenCoder_, repLenCoder_;
  uint32_t state_ = 0;
  uint32_t rep_[4] = {0, 0, 0, 0};
  std::vector<uint8_t> history_;

  uint64_t low_ = 0;
  uint32_t range_ = 0xFFFFFFFF;
  uint8_t cache_ = 0;
  uint64_t pending_ = 1;
  std::vector<uint8_t> out_;
};

// Our header in front of a range-coded body.
inline std::vector<uint8_t> Stream(const std::vector<uint8_t>& body, uint64_t size, uint8_t filter = 0,
                                   uint32_t dictionary = 1u << 16, uint8_t properties = 93) {
  std::vector<uint8_t> s = {filter, properties};
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<uint8_t>(dictionary >> (8 * i)));
  for (int i = 0; i < 8; ++i) s.push_back(static_cast<uint8_t>(size >> (8 * i)));
  s.insert(s.end(), body.begin(), body.end());
  return s;
}

}  // namespace lzmatest
