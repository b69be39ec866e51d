#include "copy/digest.h"

#include <cstring>

namespace copy {
namespace {

// Slicing by eight: eight table lookups per eight bytes, no loop-carried
// dependence within them. The tables are made on first use, on the heap:
// the Windows toolchain puts even zero-filled globals into the file's
// initialised data, and 8 KB of every download is too much for them.
using Table = uint32_t[256];
const Table* gTables = nullptr;

const Table* Tables() {
  if (gTables) return gTables;
  Table* t = new Table[8];
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  for (uint32_t i = 0; i < 256; ++i)
    for (int k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  gTables = t;  // kept for the process's life
  return gTables;
}

}  // namespace

void Crc32::Update(const unsigned char* p, size_t n) {
  uint32_t c = state_;
  const Table* t = Tables();
  while (n >= 8) {
    uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + 4, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    lo = __builtin_bswap32(lo);
    hi = __builtin_bswap32(hi);
#endif
    lo ^= c;
    c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
        t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    p += 8;
    n -= 8;
  }
  while (n--) c = (c >> 8) ^ t[0][(c ^ *p++) & 0xFF];
  state_ = c;
}

uint32_t Crc32Of(const unsigned char* data, size_t size) {
  Crc32 c;
  c.Update(data, size);
  return c.value();
}

// Written by hand rather than with snprintf: the installer carries this
// file too, and the formatted-print machinery would add 40 KB to it.
std::string FormatDigests(const std::map<std::string, Digest>& digests) {
  std::string text;
  for (const auto& [name, d] : digests) {
    text += name;
    text += ' ';
    for (int shift = 28; shift >= 0; shift -= 4) text += "0123456789abcdef"[d.crc >> shift & 15];
    text += ' ';
    text += std::to_string(d.size);
    text += "\r\n";
  }
  return text;
}

std::optional<std::map<std::string, Digest>> ParseDigests(const std::string& text) {
  std::map<std::string, Digest> out;
  size_t p = 0;
  while (p < text.size()) {
    const size_t end = text.find("\r\n", p);
    if (end == std::string::npos) return std::nullopt;
    const std::string line = text.substr(p, end - p);
    p = end + 2;
    const size_t b2 = line.rfind(' ');
    const size_t b1 = b2 == std::string::npos || b2 == 0 ? std::string::npos : line.rfind(' ', b2 - 1);
    if (b1 == std::string::npos || b1 == 0) return std::nullopt;
    const std::string crc = line.substr(b1 + 1, b2 - b1 - 1), size = line.substr(b2 + 1);
    if (crc.size() != 8 || size.empty() || size.size() > 19) return std::nullopt;
    Digest d;
    for (char c : crc) {
      const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (v < 0) return std::nullopt;
      d.crc = d.crc << 4 | static_cast<uint32_t>(v);
    }
    for (char c : size) {
      if (c < '0' || c > '9') return std::nullopt;
      d.size = d.size * 10 + static_cast<uint64_t>(c - '0');
    }
    if (!out.emplace(line.substr(0, b1), d).second) return std::nullopt;
  }
  return out;
}

}  // namespace copy
