#include "pack_script.h"

#include <algorithm>
#include <cstdio>

#include "script/ansi_case.h"
#include "script/cp1251.h"
#include "script/text.h"
#include "script_walk.h"
#include "shown.h"

namespace tools {
namespace {

std::string U(const std::string& cp1251) { return Shown(cp1251); }

bool StartsWith(const std::string& s, const std::string& p) {
  return s.compare(0, p.size(), p) == 0;
}

std::string Lower(std::string s) {
  script::AnsiLowerInPlace(s);
  return s;
}

const char* const kHeaders[] = {"!info", "!src", "!dst", "!files", "!ico", "!start"};

bool HasDotDot(const std::string& path) {
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      if (script::Trim(path.substr(start, i - start)) == "..") return true;
      start = i + 1;
    }
  }
  return false;
}

// Listens to the interpreter as the wizard's walk reads the script, and
// says what it makes of every line that is not plainly meant.
class Checker : public script::ReadObserver {
 public:
  explicit Checker(const std::string& text) : text_(text), lines_(script::LineCount(text)) {}

  ScriptCheck Run() {
    if (!text_.empty() && text_.find('\r') == std::string::npos && text_.find('\n') != std::string::npos)
      Warn(1, "the script has LF line ends: the wizard reads it as one single line "
              "(save it with CR LF)");
    const script::InstallState walked = WalkScript(text_, nullptr, this);
    // A line that reads "eof" ends the script where it stands: said when
    // text follows it, which the walk's own copy of the text tells.
    for (int at : eofLines_) {
      for (int i = at + 1; i <= lines_; ++i) {
        if (!script::Trim(walked.RuleText.Line(i)).empty()) {
          Warn(at, "a line 'eof' ends the script here: the lines after it are never read");
          break;
        }
      }
    }
    return std::move(out_);
  }

  void OnLine(const script::LineEvent& e) override {
    switch (e.role) {
      case script::LineRole::BlockStart:
        blockStart_ = e.line;
        blockKind_ = e.text;
        break;
      case script::LineRole::NotAMarker: NotAMarker(e.line, e.text); break;
      case script::LineRole::EndOfScript:
        if (e.line <= lines_) eofLines_.push_back(e.line);
        break;
      case script::LineRole::Ignored: Ignored(e.line, e.text); break;
      case script::LineRole::FileLine:
        out_.entries.push_back({e.line, *e.entry});
        FileLine(e.line, *e.fields);
        break;
      default: break;
    }
  }

 private:
  void Warn(int line, std::string text) { out_.diags.push_back({line, false, std::move(text)}); }
  void Error(int line, std::string text) { out_.diags.push_back({line, true, std::move(text)}); }

  // Between blocks: before any block the wizard has no page to show.
  void NotAMarker(int at, const std::string& line) {
    std::string low = Lower(line);
    std::string what;
    if (line == "<end>")
      what = "'<end>' closes no block";
    else if (low == "<cf>" || low == "<start>" || low == "<end>")
      what = "'" + U(line) + "' is no block marker (markers are lower case)";
    else if (StartsWith(low, "<cf>") || StartsWith(low, "<start>"))
      what = "'" + U(line) + "' is no block marker: nothing may follow the marker on its line";
    else
      what = "'" + U(line) + "' is no block marker";
    if (blockKind_.empty())
      Error(at, what + "; the wizard shows no page and Next does nothing");
    else
      Warn(at, what + "; the wizard ignores it and Next repeats the previous page's action");
  }

  void Ignored(int at, const std::string& line) {
    if (line.empty()) return;
    const char* kind = blockKind_.c_str();
    const std::string t = script::Trim(line), low = Lower(t);
    for (const char* h : kHeaders) {
      if (line == h) {
        Warn(at, "section '" + line + "' is not one of a " + kind +
                     " block: the wizard ignores it and its value lines");
        return;
      }
      if (low == h) {
        Warn(at, "'" + U(line) + "' is no section header (headers are lower case, in the "
                 "first column, with no blanks after them): the wizard ignores it");
        return;
      }
    }
    if (t == "<cf>" || t == "<start>") {
      Warn(at, std::string("the ") + kind + " block of line " + std::to_string(blockStart_) +
                   " has no <end>: this marker is ignored and the block runs on into "
                   "this one");
      return;
    }
    if (StartsWith(low, "<end>")) {
      Warn(at, "'" + U(line) + "' is no block end (\"<end>\" stands alone in the first "
               "column): the block runs on");
      return;
    }
    if (StartsWith(low, "<cf>") || StartsWith(low, "<start>")) {
      Warn(at, "'" + U(line) + "' is no block marker, and the " + kind + " block of line " +
                   std::to_string(blockStart_) + " has no <end>: the wizard ignores the line");
      return;
    }
    Warn(at, "'" + U(line) + "' means nothing in a " + kind + " block: the wizard ignores it");
  }

  void Key(int at, const std::string& raw, bool isField2) {
    const std::string key = Lower(script::Trim(raw));
    if (key.empty()) return;
    const script::KeyKind kind = script::ClassifyKey(key);
    if (kind == script::KeyKind::Lzw) return;
    if (isField2 && script::IsSubPath(key)) {
      if (HasDotDot(key))
        Error(at, "the sub-path '" + U(key) + "' climbs out of the destination folder with '..'");
      return;
    }
    if (kind == script::KeyKind::Resource) {
      if (key.size() == 2)
        Warn(at, "'" + U(script::Trim(raw)) + "' names no resource: the file is read from "
                 "the source folder at install time");
      else if (static_cast<unsigned char>(key[2]) <= 0x20)
        Warn(at, "blank after 'r:' in '" + U(script::Trim(raw)) +
                     "': the blank is part of the resource name");
      return;
    }
    std::string hint;
    if (isField2 && key[0] == '\\')
      hint = " (a sub-path is longer than two characters and begins and ends with '\\')";
    else if (key.find('|') != std::string::npos)
      hint = " (everything after the third '|' is one key)";
    Warn(at, "unknown key '" + U(script::Trim(raw)) + "' is ignored" +
                 (hint.empty() ? " (keys are 'lzw' and 'r:NAME')" : hint));
  }

  void FileLine(int at, const script::FileLineFields& fields) {
    const std::string& src = fields.source;
    if (src.empty()) Warn(at, "file line without a source name");
    if (HasDotDot(src))
      Error(at, "the source name '" + U(src) + "' climbs out of its folder with '..'");
    Key(at, fields.keys[0], true);
    Key(at, fields.keys[1], false);
    Key(at, fields.keys[2], false);
  }

  const std::string& text_;
  const int lines_;
  int blockStart_ = 0;
  std::string blockKind_;
  std::vector<int> eofLines_;  // lines that read "eof"  // of the block being read; empty before the first
  ScriptCheck out_;
};

}  // namespace

ScriptCheck CheckScript(const std::string& text) { return Checker(text).Run(); }

bool ReportDiagnostics(const std::string& scriptPath, std::vector<Diagnostic> diags,
                       bool werror) {
  std::stable_sort(diags.begin(), diags.end(),
                   [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
  int errors = 0, warnings = 0;
  for (const Diagnostic& d : diags) {
    bool err = d.error || werror;
    (err ? errors : warnings)++;
    if (d.line > 0)
      std::fprintf(stderr, "%s:%d: %s: %s\n", scriptPath.c_str(), d.line,
                   err ? "error" : "warning", d.text.c_str());
    else
      std::fprintf(stderr, "%s: %s: %s\n", scriptPath.c_str(), err ? "error" : "warning",
                   d.text.c_str());
  }
  if (errors || warnings)
    std::fprintf(stderr, "%d error(s), %d warning(s)\n", errors, warnings);
  return errors > 0;
}

}  // namespace tools
