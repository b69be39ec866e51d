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

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar, and
// back (the civil-date algorithms of H. Hinnant's chrono notes).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

// The years a Windows file date can hold and four digits can write.
const int64_t kFirstSecond = DaysFromCivil(1601, 1, 1) * 86400;
const int64_t kLastSecond = DaysFromCivil(10000, 1, 1) * 86400 - 1;

void AppendDigits(std::string& text, int64_t value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) text.append(width - digits.size(), '0');
  text += digits;
}

}  // namespace

std::string FormatUtcDate(int64_t t) {
  t = t < kFirstSecond ? kFirstSecond : t > kLastSecond ? kLastSecond : t;
  // Floor division: a second before 1970 belongs to the day before.
  int64_t days = t / 86400, secs = t % 86400;
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  int64_t y;
  unsigned m, d;
  CivilFromDays(days, y, m, d);
  std::string text;
  AppendDigits(text, y, 4);
  text += '-';
  AppendDigits(text, m, 2);
  text += '-';
  AppendDigits(text, d, 2);
  text += 'T';
  AppendDigits(text, secs / 3600, 2);
  text += ':';
  AppendDigits(text, secs / 60 % 60, 2);
  text += ':';
  AppendDigits(text, secs % 60, 2);
  text += 'Z';
  return text;
}

std::optional<int64_t> ParseUtcDate(const std::string& text) {
  static const char kForm[] = "dddd-dd-ddTdd:dd:ddZ";
  if (text.size() != sizeof kForm - 1) return std::nullopt;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kForm[i] == 'd' ? !digit : text[i] != kForm[i]) return std::nullopt;
  }
  auto number = [&](size_t at, size_t n) {
    unsigned v = 0;
    for (size_t i = at; i < at + n; ++i) v = v * 10 + static_cast<unsigned>(text[i] - '0');
    return v;
  };
  const unsigned y = number(0, 4), mo = number(5, 2), d = number(8, 2);
  const unsigned h = number(11, 2), mi = number(14, 2), s = number(17, 2);
  if (y < 1601 || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 59) return std::nullopt;
  // A day past its month's end comes back as another date.
  const int64_t days = DaysFromCivil(y, mo, d);
  int64_t cy;
  unsigned cm, cd;
  CivilFromDays(days, cy, cm, cd);
  if (cm != mo || cd != d) return std::nullopt;
  return days * 86400 + h * 3600 + mi * 60 + s;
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
    if (d.modified) {
      text += ' ';
      text += FormatUtcDate(*d.modified);
    }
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
    std::string line = text.substr(p, end - p);
    p = end + 2;
    // A size is digits alone, so a last field that is a date cannot be
    // one: names may hold spaces, and no line is read two ways.
    std::optional<int64_t> modified;
    const size_t b3 = line.rfind(' ');
    if (b3 != std::string::npos && (modified = ParseUtcDate(line.substr(b3 + 1)))) line.resize(b3);
    const size_t b2 = line.rfind(' ');
    const size_t b1 = b2 == std::string::npos || b2 == 0 ? std::string::npos : line.rfind(' ', b2 - 1);
    if (b1 == std::string::npos || b1 == 0) return std::nullopt;
    const std::string crc = line.substr(b1 + 1, b2 - b1 - 1), size = line.substr(b2 + 1);
    if (crc.size() != 8 || size.empty() || size.size() > 19) return std::nullopt;
    Digest d;
    d.modified = modified;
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
