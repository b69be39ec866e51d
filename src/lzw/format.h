// The numbers of the code stream, in one place for the decoder, the
// compressor and the reference decoder (README.md has the whole format).
#pragma once

#include <cstdint>

namespace lzw {

inline constexpr uint32_t kClearCode = 256;  // resets the dictionary
inline constexpr uint32_t kEndCode = 257;    // ends the stream
inline constexpr uint32_t kFirstFree = 258;  // the first entry a generation makes
inline constexpr uint32_t kTableSize = 4096; // codes 0..4095: 12 bits at most
inline constexpr uint32_t kFirstWidth = 9;   // after every ClearCode
inline constexpr uint32_t kFirstWidthLimit = 512;  // NextCode at which 9 bits become 10

}  // namespace lzw
