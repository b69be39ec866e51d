// The decoder as the format describes it, step by step and without tricks:
// InitDict clears the whole table, every string is walked backwards through
// Prefix into a 4096-byte scratch buffer and reversed into the output, and
// the output grows 100000 bytes at a time. The tests and the fuzzers
// (which include it from here) hold DeLZW to it byte for byte, and to its
// count of codes above NextCode. Our three open choices are made the same
// way: missing bytes are zero bits, a full table makes no entry, a walk
// stops at 4096 bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace lzwtest {

struct ReferenceResult {
  std::vector<uint8_t> out;
  int64_t codesAboveNext = 0;
};

inline ReferenceResult ReferenceDecode(const std::vector<uint8_t>& src, int32_t srcLen) {
  struct TDictEntry {
    int32_t Code;
    int32_t Prefix;
    uint8_t Ch;
  };
  static TDictEntry Dict[4096];
  uint16_t CodeWidth = 9, NextCode = 258, WidthLimit = 512, OldCode = 0;
  const uint16_t ClearCode = 256, EndCode = 257;
  auto InitDict = [&] {
    CodeWidth = 9;
    NextCode = 258;
    WidthLimit = 512;
    for (auto& e : Dict) e = TDictEntry{0, 0, 0};
    for (int b = 0; b < 256; ++b) Dict[b] = TDictEntry{b, 0, static_cast<uint8_t>(b)};
    Dict[256].Code = 256;
    Dict[257].Code = 257;
  };

  int32_t len = srcLen < 0 ? 0 : srcLen;
  if (static_cast<size_t>(len) > src.size()) len = static_cast<int32_t>(src.size());
  auto byteAt = [&](int32_t i) -> uint32_t { return i < len ? src[i] : 0; };

  ReferenceResult r;
  std::vector<uint8_t>& dst = r.out;
  int32_t count = 0;
  auto append = [&](uint8_t b) {
    if (count == static_cast<int32_t>(dst.size())) dst.resize(count + 100000);
    dst[count++] = b;
  };

  int32_t pos = 0;
  int bit = 0;
  auto readCode = [&]() -> uint16_t {
    uint32_t v = byteAt(pos) | byteAt(pos + 1) << 8 | byteAt(pos + 2) << 16;
    uint16_t code = static_cast<uint16_t>((v >> bit) & ((1u << CodeWidth) - 1));
    int s = bit + CodeWidth;
    pos += s / 8;
    bit = s % 8;
    return code;
  };

  uint8_t scratch[4096];
  // Walks a chain into scratch from position i; returns the next position.
  auto walk = [&](int code, int i) {
    for (;;) {
      if (i == 4096) return i;
      scratch[i++] = Dict[code].Ch;
      if (Dict[code].Code <= 257) return i;
      code = Dict[code].Prefix;
    }
  };

  InitDict();
  while (pos < len) {
    uint16_t code = readCode();
    if (code == EndCode) break;
    if (code == ClearCode) {
      InitDict();
      if (pos >= len) break;
      code = readCode();
      OldCode = code;
      append(Dict[code].Ch);
      continue;
    }
    if (code > NextCode) ++r.codesAboveNext;
    int k;
    if (code < NextCode) {
      k = walk(code, 0);
    } else {
      k = walk(OldCode, 1);
      scratch[0] = scratch[k - 1];
    }
    if (NextCode < 4096) {
      Dict[NextCode].Prefix = OldCode;
      Dict[NextCode].Ch = scratch[k - 1];
      Dict[NextCode].Code = NextCode;
    }
    OldCode = code;
    for (int i = k - 1; i >= 0; --i) append(scratch[i]);
    if (NextCode < 4096) {
      ++NextCode;
      if (NextCode == WidthLimit && NextCode < 4096) {
        ++CodeWidth;
        WidthLimit *= 2;
      }
    }
  }
  dst.resize(count);
  return r;
}

}  // namespace lzwtest
