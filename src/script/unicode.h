// UTF-8, the installer's and mkinstall's text inside: one character read
// strictly, one written, and whether a text is UTF-8 at all.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace script {

// One character read from UTF-8 at `at`, strictly: no overlong form, no
// surrogate, nothing past U+10FFFF. On a fault `length` is that of the
// longest start of a sequence found there (at least 1), which a decoder
// replaces with one U+FFFD, as Unicode recommends.
struct Utf8Char {
  char32_t c = 0;
  size_t length = 1;
  bool ok = false;
};
Utf8Char DecodeUtf8(std::string_view text, size_t at);

bool IsUtf8(std::string_view text);

// Appends `c` (at most U+10FFFF) to `out` in UTF-8.
void AppendUtf8(std::string& out, char32_t c);

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

}  // namespace script
