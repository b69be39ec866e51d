// The numbers of the payload's LZMA stream, in one place for the decoder
// and the packager's encoder (README.md has the whole format).
#pragma once

#include <cstdint>

namespace lzma {

// Byte 0: the filter the decoded bytes go through last.
inline constexpr uint8_t kFilterNone = 0;
inline constexpr uint8_t kFilterX86 = 1;  // the x86 branch converter (BCJ)
// Its high bit marks a solid block (src/copy/solid.h): the packager's and
// the copy engine's to read. The decoder takes the byte without it, so it
// refuses a block decoded as a single file.
inline constexpr uint8_t kSolidFlag = 0x80;

// Bytes 1-13: the header of an .lzma file ("LZMA alone"): properties,
// dictionary size (u32 LE), uncompressed size (u64 LE).
inline constexpr uint32_t kPropertiesAt = 1;
inline constexpr uint32_t kDictionaryAt = 2;
inline constexpr uint32_t kSizeAt = 6;
inline constexpr uint32_t kHeaderSize = 14;

// The properties byte is (pb * 5 + lp) * 9 + lc, each within its limit.
inline constexpr uint32_t kMaxLc = 8;
inline constexpr uint32_t kMaxLp = 4;
inline constexpr uint32_t kMaxPb = 4;
inline constexpr uint32_t kPropertiesLimit = (kMaxPb + 1) * (kMaxLp + 1) * (kMaxLc + 1);  // 225
// Of those, lc + lp stays within 4, as every encoder of liblzma's writes:
// the literal coder's table then fits in 24 KB of the decoder itself.
inline constexpr uint32_t kMaxLcPlusLp = 4;

// A smaller dictionary in the header counts as this one.
inline constexpr uint32_t kMinDictionary = 4096;
// The most the packager writes and the decoder accepts: 64 MiB, which the
// 32-bit installer can always allocate (README.md says why).
inline constexpr uint32_t kMaxDictionary = 64u << 20;

// The uncompressed size when the header does not give it: the stream must
// then end with an end marker.
inline constexpr uint64_t kUnknownSize = ~uint64_t(0);

// The range coder's first five bytes: a zero, then its code.
inline constexpr uint32_t kRangeCoderStart = 5;

}  // namespace lzma
