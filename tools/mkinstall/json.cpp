#include "json.h"

#include <cstdio>

#include "text_codec.h"

namespace tools {

namespace {

// Each character of `s` as a JSON string holds it, handed to `put` in
// order.
template <typename Put>
void Escaped(std::string_view s, Put put) {
  for (size_t i = 0; i < s.size();) {
    const Utf8Char u = DecodeUtf8(s, i);
    if (!u.ok) {
      put("\xEF\xBF\xBD");
    } else if (u.c == '"' || u.c == '\\') {
      put(u.c == '"' ? "\\\"" : "\\\\");
    } else if (u.c == '\n') {
      put("\\n");
    } else if (u.c == '\r') {
      put("\\r");
    } else if (u.c == '\t') {
      put("\\t");
    } else if (u.c < 0x20 || u.c == 0x7F || (u.c >= 0x80 && u.c < 0xA0)) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(u.c));
      put(buf);
    } else {
      put(s.substr(i, u.length));
    }
    i += u.length;
  }
}

}  // namespace

std::string JsonString(std::string_view s) {
  // Measured first and written into room made for it once: a page's text
  // may be as long as the script, and a string grown as it goes would
  // hold it twice over while it moves.
  size_t size = 2;
  Escaped(s, [&size](std::string_view piece) { size += piece.size(); });
  std::string out;
  out.reserve(size);
  out += '"';
  Escaped(s, [&out](std::string_view piece) { out += piece; });
  out += '"';
  return out;
}

void WriteJsonString(std::string_view s, FILE* out) {
  std::fputc('"', out);
  Escaped(s, [out](std::string_view piece) { std::fwrite(piece.data(), 1, piece.size(), out); });
  std::fputc('"', out);
}

}  // namespace tools
