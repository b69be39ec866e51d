// Text between the encodings mkinstall meets: UTF-8 (Linux names, the
// command line, what it prints), CP1251 (scripts and resource names) and
// UTF-16 (resource names as the image stores them). CP1251 itself and the
// UTF-8 encoder live in script/cp1251.h, beside the script's own table.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tools {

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

// UTF-8 to CP1251, character by character. False for bytes that are not
// UTF-8 and for a character CP1251 lacks: such text is refused, never
// written with a stand-in.
bool Utf8ToCp1251(std::string_view utf8, std::string& cp1251);

// One character read from UTF-16 at `at`, which moves past it: a
// surrogate pair is one character, a lone surrogate U+FFFD.
char32_t DecodeUtf16(std::u16string_view text, size_t& at);
std::string Utf16ToUtf8(std::u16string_view text);

// A resource name, CP1251 to UTF-16 and back. The way back is false for
// a character CP1251 lacks: no script can name such a resource.
std::u16string Cp1251ToUtf16(std::string_view cp1251);
bool Utf16ToCp1251(std::u16string_view utf16, std::string& cp1251);

}  // namespace tools
