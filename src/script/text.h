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

// A script's text, read line by line. The interpreter reads one line after
// another and steps back by one at most, so the text keeps its place: where
// the line read last begins, and the line before it. Every such read then
// takes constant time, and no index of lines is kept, which for a script of
// short lines would be larger than the script. Any other line is found by
// counting from the start. Lines are those of GetLine, exactly. Reads as the
// text itself; one reader at a time, as the place it keeps is its own.
class ScriptText {
 public:
  ScriptText() = default;
  ScriptText(std::string text) : text_(std::move(text)) {}  // NOLINT: a text is one
  ScriptText& operator=(std::string text) {
    text_ = std::move(text);
    place_ = Place{};
    before_ = Place{};
    count_ = -1;
    return *this;
  }
  operator const std::string&() const { return text_; }
  const std::string& str() const { return text_; }
  bool empty() const { return text_.empty(); }
  size_t size() const { return text_.size(); }

  std::optional<std::string> Line(int32_t n) const;  // GetLine(text, n)
  // Where line n begins in the text; npos past the last line.
  size_t LineStart(int32_t n) const;
  int32_t LineCount() const;  // counted when first asked
  // The line (from 1) that the byte at `offset` belongs to, its line end
  // and the character skipped after a CR included. Constant time for
  // offsets asked in order.
  int32_t LineOf(size_t offset) const;

 private:
  struct Place {
    int32_t line = 1;
    size_t at = 0;  // where `line` begins; the text's size past the end
  };
  void Step() const;  // on to the next line
  std::string text_;
  mutable Place place_, before_;
  mutable int32_t count_ = -1;
};

// Line n of text (from 1; n <= 1 gives line 1) without its line end;
// nullopt past the last line, the end of the text. A CR ends a line and
// the character after it is skipped unseen, so a lone CR swallows one
// character: for a CP1251 script, the one byte it always swallowed.
std::optional<std::string> GetLine(std::string_view text, int32_t n);

// Where the line after the one that begins at `at` begins (past the end of
// the text when there is none), and that line's text without its line end:
// for whoever reads on from a place it kept.
size_t NextLineStart(std::string_view text, size_t at);
std::string LineAt(std::string_view text, size_t at);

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
