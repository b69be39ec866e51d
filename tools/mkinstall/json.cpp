#include "json.h"

#include <cstdio>

#include "text_codec.h"

namespace tools {

std::string JsonString(std::string_view s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    const Utf8Char u = DecodeUtf8(s, i);
    if (!u.ok) {
      out += "\xEF\xBF\xBD";
    } else if (u.c == '"' || u.c == '\\') {
      out += '\\';
      out += static_cast<char>(u.c);
    } else if (u.c == '\n') {
      out += "\\n";
    } else if (u.c == '\r') {
      out += "\\r";
    } else if (u.c == '\t') {
      out += "\\t";
    } else if (u.c < 0x20 || u.c == 0x7F || (u.c >= 0x80 && u.c < 0xA0)) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(u.c));
      out += buf;
    } else {
      out.append(s, i, u.length);
    }
    i += u.length;
  }
  return out + "\"";
}

}  // namespace tools
