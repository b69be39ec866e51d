#include "script/text_case.h"

#include <cstdint>

#include "script/unicode.h"

namespace script {
namespace {

// Runs of pairs: the lower cases first, first + step, ... (count of
// them), each with its upper case at lower + delta. Deltas wrap round
// 0x10000, as every case of a pair lies in the BMP.
struct CaseRun {
  uint16_t first;
  uint8_t count;
  uint8_t step;
  uint16_t delta;
};

constexpr CaseRun kRuns[] = {
#include "script/text_case_table.inc"
};

bool InRun(const CaseRun& r, char32_t c) {
  if (c < r.first) return false;
  const char32_t k = c - r.first;
  return k % r.step == 0 && k / r.step < r.count;
}

// The runs are few, and a name holds few letters beyond ASCII: a scan
// costs less than any index would weigh in the installer.
char32_t Upper(char32_t c) {
  for (const CaseRun& r : kRuns)
    if (InRun(r, c)) return (c + r.delta) & 0xFFFF;
  return c;
}

char32_t Lower(char32_t c) {
  for (const CaseRun& r : kRuns) {
    const char32_t lower = (c - r.delta) & 0xFFFF;
    if (InRun(r, lower)) return lower;
  }
  return c;
}

template <char32_t (*Map)(char32_t)>
void MapInPlace(std::string& s) {
  size_t i = 0;
  // ASCII in place; from the first other byte on, the text is made again,
  // since a character's case may take another number of bytes.
  for (; i < s.size() && static_cast<unsigned char>(s[i]) < 0x80; ++i)
    s[i] = static_cast<char>(Map(static_cast<unsigned char>(s[i])));
  if (i == s.size()) return;
  std::string out = s.substr(0, i);
  while (i < s.size()) {
    const Utf8Char u = DecodeUtf8(s, i);
    if (u.ok)
      AppendUtf8(out, Map(u.c));
    else
      out.append(s, i, u.length);
    i += u.length;
  }
  s = std::move(out);
}

}  // namespace

char32_t UpperOf(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 32 : c;
  return c > 0xFFFF ? c : Upper(c);
}

char32_t LowerOf(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  return c > 0xFFFF ? c : Lower(c);
}

bool HasCase(char32_t c) { return UpperOf(c) != c || LowerOf(c) != c; }

void LowerInPlace(std::string& utf8) { MapInPlace<LowerOf>(utf8); }
void UpperInPlace(std::string& utf8) { MapInPlace<UpperOf>(utf8); }

}  // namespace script
