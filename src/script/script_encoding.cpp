#include "script/script_encoding.h"

#include "script/cp1251.h"
#include "script/unicode.h"

namespace script {

DecodedScript DecodeScript(std::string_view stored) {
  DecodedScript d;
  DecodeScriptPiece(stored, 0, stored.size(), d);
  return d;
}

size_t DecodeScriptPiece(std::string_view stored, size_t begin, size_t end, DecodedScript& d) {
  if (end > stored.size()) end = stored.size();
  if (begin == 0 && stored.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
    d.encoding = ScriptEncoding::Utf8;
    begin = kUtf8Mark.size();
  }
  if (d.encoding == ScriptEncoding::Cp1251) {
    if (begin < end) {
      // Taken over rather than copied when no room was made for it (a
      // whole script): it is held once.
      std::string piece = Cp1251ToUtf8(stored.substr(begin, end - begin));
      if (d.text.empty() && d.text.capacity() < piece.size()) d.text.swap(piece);
      else d.text += piece;
    }
    return end;
  }
  // At most one byte for each stored one: room made once, not grown.
  if (begin < end && d.text.empty() && d.text.capacity() < end - begin) d.text.reserve(end - begin);
  size_t i = begin;
  while (i < end) {
    const Utf8Char u = DecodeUtf8(stored, i);
    if (u.ok) {
      d.text.append(stored, i, u.length);
    } else {
      d.replaced.push_back(d.text.size());
      AppendUtf8(d.text, kReplacementCharacter);
    }
    i += u.length;
  }
  return i;
}

}  // namespace script
