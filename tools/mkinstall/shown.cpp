#include "shown.h"

#include <cstdio>

#include "script/unicode.h"
#include "text_codec.h"

namespace tools {
namespace {

bool Unsafe(char32_t c) {
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C;
}

void Put(std::string& out, char32_t c) {
  if (Unsafe(c)) {
    char buf[16];
    std::snprintf(buf, sizeof buf, c < 0x100 ? "\\x%02x" : "\\u%04x", static_cast<unsigned>(c));
    out += buf;
  } else {
    script::AppendUtf8(out, c);
  }
}

}  // namespace

std::string ShownUtf16(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) Put(out, DecodeUtf16(text, i));
  return out;
}

// A byte that starts no well-formed character is shown as a byte (its
// value as a code point) and the next one read afresh, so a stray byte is
// never passed through, nor an overlong '/' or an encoded surrogate shown
// as the character it imitates.
std::string Shown(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const Utf8Char u = DecodeUtf8(utf8, i);
    if (!u.ok) {
      Put(out, static_cast<unsigned char>(utf8[i]));
      ++i;
      continue;
    }
    Put(out, u.c);
    i += u.length;
  }
  return out;
}

}  // namespace tools
