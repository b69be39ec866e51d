/*
 * Converts text one character at a time, each loop walking an index through its input. UTF-16 is
 * read by DecodeUtf16, which moves the index itself; for UTF-8 the loop adds the length DecodeUtf8
 * reports.
 */
#include "text_codec.h"

#include "script/cp1251.h"

namespace tools {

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
  // Moved in only once every character has fitted, so on false the caller's string is left as it
  // was.
  cp1251 = std::move(out);
  return true;
}

char32_t DecodeUtf16(std::u16string_view text, size_t& at) {
  const char32_t c = text[at++];
  if (c < 0xD800 || c >= 0xE000) return c;
  // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; a high half without its low one leaves the
  // next unit for the following call.
  if (c < 0xDC00 && at < text.size() && text[at] >= 0xDC00 && text[at] < 0xE000)
    return 0x10000 + ((c - 0xD800) << 10) + (text[at++] - 0xDC00);
  return 0xFFFD;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) script::AppendUtf8(out, DecodeUtf16(text, i));
  return out;
}

bool IsWholeUtf16(std::u16string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t at = i;
    // A U+FFFD really in the text decodes alike, so the unit itself is checked.
    if (DecodeUtf16(text, i) == 0xFFFD && text[at] != 0xFFFD) return false;
  }
  return true;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    const Utf8Char u = DecodeUtf8(utf8, i);
    const char32_t c = u.ok ? u.c : script::kReplacementCharacter;
    if (c < 0x10000) {
      out += static_cast<char16_t>(c);
    } else {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
    i += u.length;
  }
  return out;
}

size_t Utf16Length(std::string_view utf8) {
  size_t n = 0;
  for (size_t i = 0; i < utf8.size();) {
    const Utf8Char u = DecodeUtf8(utf8, i);
    n += u.ok && u.c >= 0x10000 ? 2 : 1;
    i += u.length;
  }
  return n;
}

}  // namespace tools
