// Text between the encodings mkinstall meets: UTF-8 (Linux names, the
// command line, what it prints, and every script once decoded), CP1251
// (the scripts init writes when every name fits) and UTF-16 (resource
// names as the image stores them). UTF-8 itself, CP1251 and the decoding
// of a script live in the script module, beside the interpreter.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "script/unicode.h"

namespace tools {

using script::DecodeUtf8;
using script::IsUtf8;
using script::Utf8Char;

// UTF-8 to CP1251, character by character. False for bytes that are not
// UTF-8 and for a character CP1251 lacks: such text is refused, never
// written with a stand-in.
bool Utf8ToCp1251(std::string_view utf8, std::string& cp1251);

// One character read from UTF-16 at `at`, which moves past it: a
// surrogate pair is one character, a lone surrogate U+FFFD.
char32_t DecodeUtf16(std::u16string_view text, size_t& at);
std::string Utf16ToUtf8(std::u16string_view text);
// False when `text` holds a lone surrogate, which no UTF-8 can stand for.
bool IsWholeUtf16(std::u16string_view text);

// UTF-8 (well-formed) to UTF-16, pairs for what lies beyond the BMP.
std::u16string Utf8ToUtf16(std::string_view utf8);

// How many UTF-16 units `utf8` makes: Windows' measure of a path.
size_t Utf16Length(std::string_view utf8);

}  // namespace tools
