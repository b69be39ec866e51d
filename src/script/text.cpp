#include "script/text.h"

#include <algorithm>

namespace script {

namespace {

// The bytes of the UTF-8 character at `at`: its lead byte and the
// continuation bytes after it, at most three.
size_t CharacterLength(std::string_view text, size_t at) {
  size_t n = 1;
  if (at < text.size() && static_cast<unsigned char>(text[at]) >= 0xC0) {
    while (n < 4 && at + n < text.size() && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80)
      ++n;
  }
  return n;
}

}  // namespace

// Past the next CR and the one character after it, whatever that is (in a
// CP1251 script, the one byte).
size_t NextLineStart(std::string_view text, size_t p) {
  const size_t cr = text.find('\r', p);
  return cr == std::string_view::npos ? text.size() : cr + 1 + CharacterLength(text, cr + 1);
}

std::string LineAt(std::string_view text, size_t p) {
  size_t cr = text.find('\r', p);
  if (cr == std::string_view::npos) cr = text.size();
  return std::string(text.substr(p, cr - p));
}

std::optional<std::string> GetLine(std::string_view text, int32_t n) {
  // No index of lines: this counts from the start, as the format defines
  // it. Whoever reads a text line by line keeps a ScriptText instead.
  size_t p = 0;
  for (int32_t i = 1; i < n && p < text.size(); ++i) p = NextLineStart(text, p);
  if (p >= text.size()) return std::nullopt;
  return LineAt(text, p);
}

int32_t LineCount(std::string_view text) {
  int32_t n = 0;
  for (size_t p = 0; p < text.size(); p = NextLineStart(text, p)) ++n;
  return n;
}

void ScriptText::Step() const {
  before_ = place_;
  place_.at = NextLineStart(text_, place_.at);
  ++place_.line;
}

size_t ScriptText::LineStart(int32_t n) const {
  const int32_t k = n <= 1 ? 1 : n;
  if (k < place_.line) place_ = k == before_.line ? before_ : Place{};
  while (place_.line < k && place_.at < text_.size()) Step();
  return place_.line == k && place_.at < text_.size() ? place_.at : std::string::npos;
}

std::optional<std::string> ScriptText::Line(int32_t n) const {
  const size_t at = LineStart(n);
  if (at == std::string::npos) return std::nullopt;
  return LineAt(text_, at);
}

int32_t ScriptText::LineCount() const {
  if (count_ < 0) count_ = script::LineCount(text_);
  return count_;
}

int32_t ScriptText::LineOf(size_t offset) const {
  if (text_.empty()) return 0;
  offset = std::min(offset, text_.size() - 1);
  if (offset < place_.at) place_ = before_.at <= offset ? before_ : Place{};
  for (;;) {
    const size_t next = NextLineStart(text_, place_.at);
    if (next > offset || next >= text_.size()) return place_.line;
    Step();
  }
}

bool CharIn(char c, std::string_view set) {
  return set.find(c) != std::string_view::npos;
}

void CutToken(std::string& s, std::string_view seps, std::string& token) {
  const size_t i = s.find_first_of(seps);
  if (i != std::string::npos) {
    token = s.substr(0, i);
    s.erase(0, i + 1);
    return;
  }
  token = std::move(s);
  s.clear();
}

std::string FileNameOf(std::string_view path) {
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
