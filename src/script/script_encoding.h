// How a script is stored, and the one place where it is decoded: a script
// is CP1251 by its format, or UTF-8 when it begins with the UTF-8 mark.
// The installer and mkinstall decode it once, where they load it, and hold
// it as UTF-8 from then on; what is stored stays as it was written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace script {

enum class ScriptEncoding { Cp1251, Utf8 };

// The UTF-8 byte-order mark, which makes a script UTF-8.
inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

struct DecodedScript {
  std::string text;  // UTF-8, without the mark
  ScriptEncoding encoding = ScriptEncoding::Cp1251;
  // Where in `text` a U+FFFD stands for bytes after the mark that are no
  // UTF-8 (each ill-formed sequence is one), in order.
  std::vector<size_t> replaced;
};

DecodedScript DecodeScript(std::string_view stored);

// The same decoding a piece at a time, for a script too long to hold
// twice: the stored bytes from `begin` to `end`, appended to `into`. The
// pieces go in order, the first from 0 and each from where the one before
// ended, which this returns: `end`, or a little past it when `end` cuts a
// character, which is taken whole. Together they give DecodeScript's
// result, byte for byte.
size_t DecodeScriptPiece(std::string_view stored, size_t begin, size_t end, DecodedScript& into);

}  // namespace script
