// The x86 branch converter's decoding side (BCJ, the filter packers put
// before LZMA for 32-bit programs), as a stream: the packager turned the
// targets of CALL (E8) and JMP (E9) from relative to absolute, so that
// calls to one function look alike and match; this turns them back.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lzma {

class X86Decoder {
 public:
  // Converts buf[0, n), the stream's next bytes. Returns how many of them
  // are final; the rest (at most 4: an operand needs the 4 bytes after its
  // opcode) must come again at the front of the next call, or stay as they
  // are at the stream's end.
  size_t Convert(uint8_t* buf, size_t n);

 private:
  uint32_t at_ = 0;  // the stream position of buf[0], modulo 2^32 as the encoder counts
  // Since the last opcode byte looked at: how many bytes (capped at 5) ...
  uint32_t sinceOpcode_ = 5;
  // ... and which opcode bytes left as they were lie 1, 2 or 3 bytes
  // before it (bits 1-3), and of those, which had a 00 or FF byte four
  // bytes on (bits 5-7).
  uint32_t recent_ = 0;
};

}  // namespace lzma
