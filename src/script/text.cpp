#include "script/text.h"

namespace script {

std::string GetLine(std::string_view text, int32_t n) {
  // No index of lines: every call counts from the start, as the format
  // defines it. Scripts are a few kilobytes, so this is cheap enough.
  const size_t len = text.size();
  size_t p = 0;
  for (int32_t i = 1; i < n; ++i) {
    if (p >= len) break;
    size_t cr = text.find('\r', p);
    p = (cr == std::string_view::npos) ? len : cr;
    p += 2;  // over the CR and whatever byte follows it
  }
  if (p >= len) return "eof";
  size_t cr = text.find('\r', p);
  if (cr == std::string_view::npos) cr = len;
  return std::string(text.substr(p, cr - p));
}

int32_t LineCount(std::string_view text) {
  int32_t n = 0;
  size_t p = 0;
  while (p < text.size()) {
    ++n;
    size_t cr = text.find('\r', p);
    if (cr == std::string_view::npos) break;
    p = cr + 2;
  }
  return n;
}

bool CharIn(char c, std::string_view set) {
  return set.find(c) != std::string_view::npos;
}

void CutToken(std::string& s, std::string_view seps, std::string& token) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (CharIn(s[i], seps)) {
      token = s.substr(0, i);
      s.erase(0, i + 1);
      return;
    }
  }
  token = std::move(s);
  s.clear();
}

std::string GetFiName(std::string_view path) {
  size_t slash = path.rfind('\\');
  if (slash == std::string_view::npos) return std::string(path);
  return std::string(path.substr(slash + 1));
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
  return std::string(s.substr(b, e - b));
}

}  // namespace script
