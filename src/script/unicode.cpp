#include "script/unicode.h"

namespace script {

// The well-formed sequences of the Unicode standard's table 3-7: the lead
// byte says how many bytes follow, and the range of the first of them
// shuts out overlong forms, surrogates and what lies past U+10FFFF.
Utf8Char DecodeUtf8(std::string_view s, size_t at) {
  const unsigned char b = static_cast<unsigned char>(s[at]);
  if (b < 0x80) return {b, 1, true};
  Utf8Char r;
  int more;
  unsigned char lo = 0x80, hi = 0xBF;  // of the byte after the lead
  if (b >= 0xC2 && b <= 0xDF) {
    more = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    more = 2;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    more = 3;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return r;
  }
  char32_t c = b & (0x3F >> more);
  for (int k = 1; k <= more; ++k) {
    if (at + k >= s.size()) return r;
    const unsigned char d = static_cast<unsigned char>(s[at + k]);
    if (d < lo || d > hi) return r;  // the bytes so far are one ill-formed sequence
    c = c << 6 | (d & 0x3F);
    ++r.length;
    lo = 0x80;
    hi = 0xBF;
  }
  r.c = c;
  r.ok = true;
  return r;
}

bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const Utf8Char u = DecodeUtf8(text, i);
    if (!u.ok) return false;
    i += u.length;
  }
  return true;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace script
