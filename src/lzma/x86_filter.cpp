// Decoding x86 BCJ. The packager's side looked at every E8 or E9 byte with
// four bytes after it and, unless the bytes around it made that look
// unlike an instruction, replaced the 32-bit relative target after it by
// the absolute one (target + position + 5). Decoding repeats the same
// choice on the same bytes - which the encoder left as they were up to
// that point - and subtracts instead.
//
// The choice for the opcode at position i: its last operand byte (i + 4)
// is 00 or FF, as a near target's top byte is; and of the opcode bytes
// 1-3 bytes before it that were left as they were, at most one, and none
// whose own last operand byte was 00 or FF (the current one would then be
// part of that one's operand). With exactly one, at distance d, the
// converted value must not make that one's last operand byte - byte 3-d
// of the value - 00 or FF either, or a decoder could not tell them apart:
// then the value is complemented below that byte and converted once more.
// A second correction is never needed: after it, that byte is the
// complement of the source's byte at the same place, and the source's
// byte there is neither 00 nor FF, or the one at distance d would have
// barred the conversion.
#include "lzma/x86_filter.h"

#include <cstring>

namespace lzma {
namespace {

// Whether a word of bytes holds an E8 or E9: (b | 1) ^ E9 is zero exactly
// for those, and a zero byte is found by the borrow it takes.
inline bool HoldsOpcode(const uint8_t* p) {
  constexpr size_t kOnes = ~size_t(0) / 0xFF;
  size_t w;
  std::memcpy(&w, p, sizeof w);
  const size_t x = (w | kOnes) ^ (kOnes * 0xE9);
  return ((x - kOnes) & ~x & (kOnes * 0x80)) != 0;
}

}  // namespace

size_t X86Decoder::Convert(uint8_t* buf, size_t n) {
  if (n < 5) return 0;
  const size_t last = n - 5;  // the last opcode position with its operand in hand
  uint32_t recent = recent_;
  // The position of the last opcode looked at, counted from buf (so it may
  // lie before it); only distances up to 3 matter.
  size_t sinceStart = sinceOpcode_;  // buf[0] lies this far after it
  size_t lastOpcode = 0;
  bool seen = false;
  size_t i = 0;
  while (i <= last) {
    // Most bytes are no opcode: a word of them at a time, never past
    // `last`, so that what is final does not depend on the pieces (a
    // decoder stopped at a fault hands on only that).
    if (i + sizeof(size_t) <= last + 1 && !HoldsOpcode(buf + i)) {
      i += sizeof(size_t);
      continue;
    }
    if ((buf[i] & 0xFE) != 0xE8) {
      ++i;
      continue;
    }
    const size_t gap = seen ? i - lastOpcode : i + sinceStart;
    seen = true;
    lastOpcode = i;
    // Everything moves `gap` bytes further back; what passes 3 is forgotten.
    recent = gap > 3 ? 0 : (((recent & 0x0F) << gap) & 0x0F) | (((recent & 0xF0) << gap) & 0xF0);

    const uint8_t top = buf[i + 4];
    const bool nearTop = top == 0x00 || top == 0xFF;
    const uint32_t near = (recent >> 1) & 7;  // distances 1, 2, 3 as bits 0, 1, 2
    if (nearTop && recent < 0x20 && (near & (near - 1)) == 0) {
      const uint32_t next = at_ + static_cast<uint32_t>(i) + 5;
      const uint32_t stored = uint32_t(buf[i + 1]) | uint32_t(buf[i + 2]) << 8 | uint32_t(buf[i + 3]) << 16 |
                              uint32_t(top) << 24;
      uint32_t target = stored - next;
      if (near != 0) {
        const uint32_t d = near == 4 ? 3 : near;
        const uint8_t theirTop = static_cast<uint8_t>(target >> (24 - 8 * d));
        if (theirTop == 0x00 || theirTop == 0xFF) target = (target ^ ((1u << (32 - 8 * d)) - 1)) - next;
      }
      buf[i + 1] = static_cast<uint8_t>(target);
      buf[i + 2] = static_cast<uint8_t>(target >> 8);
      buf[i + 3] = static_cast<uint8_t>(target >> 16);
      buf[i + 4] = (target >> 24 & 1) ? 0xFF : 0x00;
      i += 5;
      recent = 0;
    } else {
      ++i;
      recent |= nearTop ? 0x11 : 0x01;
    }
  }
  const size_t since = seen ? i - lastOpcode : i + sinceStart;
  sinceOpcode_ = static_cast<uint32_t>(since > 5 ? 5 : since);
  recent_ = recent;
  at_ += static_cast<uint32_t>(i);
  return i;
}

}  // namespace lzma
