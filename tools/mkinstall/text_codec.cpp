#include "text_codec.h"

#include "script/cp1251.h"

namespace tools {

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

bool Utf8ToCp1251(std::string_view utf8, std::string& cp1251) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const Utf8Char u = DecodeUtf8(utf8, i);
    const int b = u.ok ? script::UnicodeToCp1251(u.c) : -1;
    if (b < 0) return false;
    out += static_cast<char>(b);
    i += u.length;
  }
  cp1251 = std::move(out);
  return true;
}

char32_t DecodeUtf16(std::u16string_view text, size_t& at) {
  const char32_t c = text[at++];
  if (c < 0xD800 || c >= 0xE000) return c;
  if (c < 0xDC00 && at < text.size() && text[at] >= 0xDC00 && text[at] < 0xE000)
    return 0x10000 + ((c - 0xD800) << 10) + (text[at++] - 0xDC00);
  return 0xFFFD;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) script::AppendUtf8(out, DecodeUtf16(text, i));
  return out;
}

std::u16string Cp1251ToUtf16(std::string_view cp1251) {
  std::u16string out;
  for (unsigned char b : cp1251) out += script::Cp1251ToUnicode(b);
  return out;
}

bool Utf16ToCp1251(std::u16string_view utf16, std::string& cp1251) {
  std::string out;
  out.reserve(utf16.size());
  for (char16_t c : utf16) {
    const int b = script::UnicodeToCp1251(c);
    if (b < 0) return false;
    out += static_cast<char>(b);
  }
  cp1251 = std::move(out);
  return true;
}

}  // namespace tools
