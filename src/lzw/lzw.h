// The payload codec: GIF's LZW code stream with 8-bit symbols, bare (no
// code-size byte, no sub-blocks). DeLZW returns the number of bytes decoded
// into Dst; a damaged stream still yields whatever its codes produce, and
// `report`, when given, says whether the stream was well formed.
//
// Choices the format leaves open (details in README.md):
//  - SrcLen counts at most Src.size() bytes (a negative SrcLen counts as 0);
//    bits past the counted bytes are zero and are never read.
//  - With NextCode at 4096 and no ClearCode, no entry is made and codes stay
//    12 bits wide, as GIF decoders do.
//  - A chain walk stops at 4096 bytes; that string is cut there and
//    decoding goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lzw {

using tabyte = std::vector<uint8_t>;

struct DecodeReport {
  bool wellFormed = true;
  std::string problem;  // short English text, the first fault found
  int64_t offset = 0;   // byte offset in the input where it was found
};

int32_t DeLZW(const tabyte& Src, int32_t SrcLen, tabyte& Dst, DecodeReport* report = nullptr);

// Greedy LZW in exactly the stream DeLZW reads; an empty input gives an
// empty stream.
tabyte Compress(const uint8_t* data, size_t size);

}  // namespace lzw
