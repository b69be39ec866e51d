/*
 * Measures UTF-8 text in terminal columns by decoding each character and looking it up in two
 * range tables, then pads by the columns still missing.
 */
#include "display_width.h"

#include <algorithm>
#include <iterator>

#include "script/unicode.h"

namespace tools {
namespace {

struct Range {
  char32_t first, last;
};

constexpr Range kWide[] = {
#define DISPLAY_WIDE
#include "display_width_table.inc"
#undef DISPLAY_WIDE
};

constexpr Range kZero[] = {
#include "display_width_table.inc"
};

// Needs ranges sorted and disjoint: only the last one starting at or before c can hold it. With
// {5,9},{20,30} and c = 12, that is {5,9}, and 12 > 9 gives false.
template <size_t N>
bool In(const Range (&ranges)[N], char32_t c) {
  const Range* r = std::upper_bound(std::begin(ranges), std::end(ranges), c,
                                    [](char32_t x, const Range& range) { return x < range.first; });
  return r != std::begin(ranges) && c <= (r - 1)->last;
}

size_t Columns(char32_t c) {
  // Answers before either search, so table entries below 0x300 have no effect.
  if (c < 0x300) return 1;
  if (In(kWide, c)) return 2;
  return In(kZero, c) ? 0 : 1;
}

}  // namespace

size_t DisplayWidth(std::string_view utf8) {
  size_t width = 0;
  for (size_t i = 0; i < utf8.size();) {
    const script::Utf8Char u = script::DecodeUtf8(utf8, i);
    width += u.ok ? Columns(u.c) : 1;
    i += u.length;
  }
  return width;
}

std::string PadRight(std::string_view text, size_t width) {
  const size_t have = DisplayWidth(text);
  std::string out(text);
  if (have < width) out.append(width - have, ' ');
  return out;
}

std::string PadLeft(std::string_view text, size_t width) {
  const size_t have = DisplayWidth(text);
  // The test keeps the unsigned subtraction from wrapping when text is already wider.
  std::string out(have < width ? width - have : 0, ' ');
  out += text;
  return out;
}

}  // namespace tools
