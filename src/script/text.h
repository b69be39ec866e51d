// The text routines the interpreter is built from, on the script's text as
// decoded (UTF-8). Byte-exact: only the line reader knows where a
// character ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace script {

// A script's text with an index of where its lines begin, made once, so
// that the interpreter finds any line in constant time. Lines are those of
// GetLine, exactly. Reads as the text itself.
class ScriptText {
 public:
  ScriptText() = default;
  ScriptText(std::string text) : text_(std::move(text)) { Index(); }  // NOLINT: a text is one
  ScriptText& operator=(std::string text) {
    text_ = std::move(text);
    Index();
    return *this;
  }
  operator const std::string&() const { return text_; }
  const std::string& str() const { return text_; }
  bool empty() const { return text_.empty(); }
  size_t size() const { return text_.size(); }

  std::optional<std::string> Line(int32_t n) const;  // GetLine(text, n)
  int32_t LineCount() const { return static_cast<int32_t>(starts_.size()); }
  // The line (from 1) that the byte at `offset` belongs to, its line end
  // and the character skipped after a CR included.
  int32_t LineOf(size_t offset) const;

 private:
  void Index();
  std::string text_;
  std::vector<size_t> starts_;  // where line k + 1 begins
};

// Line n of text (from 1; n <= 1 gives line 1) without its line end;
// nullopt past the last line, the end of the text. A CR ends a line and
// the character after it is skipped unseen, so a lone CR swallows one
// character: for a CP1251 script, the one byte it always swallowed.
std::optional<std::string> GetLine(std::string_view text, int32_t n);

// The number of lines as GetLine counts them: GetLine(text, n) is nullopt
// for every n above it.
int32_t LineCount(std::string_view text);

bool CharIn(char c, std::string_view set);

// token = s up to the first byte of seps; s keeps what follows that byte.
// Without a separator, token takes all of s and s becomes empty.
void CutToken(std::string& s, std::string_view seps, std::string& token);

// The file name of a path: the bytes after the last backslash; only "\"
// separates.
std::string FileNameOf(std::string_view path);

// When `path` lies under `folder` (a file or folder inside it), the length
// of the folder's part of the path, up to the backslash after it; else 0.
// What moves a start program from the folder a script proposed to the one
// chosen instead. Latin letters compare without regard to case, as
// Windows compares them; any other must match exactly: a program written
// with the proposed folder's own letters, as scripts write it, is always
// found, and one that is not merely keeps the path the script gives.
// Inline: the installer's one caller is all the code there is of it.
inline size_t FolderPartOf(const std::string& path, const std::string& folder) {
  auto slash = [](char c) { return c == '\\' || c == '/'; };
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  size_t n = folder.size();
  while (n && slash(folder[n - 1])) --n;  // a final backslash does not count
  if (n == 0 || path.size() <= n + 1 || !slash(path[n])) return 0;
  for (size_t i = 0; i < n; ++i)
    if (lower(path[i]) != lower(folder[i])) return 0;
  return n;
}

// Removes the bytes of value 0x20 or less at both ends.
std::string Trim(std::string_view s);

}  // namespace script
