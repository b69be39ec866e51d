#include "pack_script.h"

#include <algorithm>
#include <cstdio>

#include "json.h"
#include "product.h"
#include "script/cp1251.h"
#include "script/script_encoding.h"
#include "script/text.h"
#include "script/text_case.h"
#include "script/variables.h"
#include "script_walk.h"
#include "shown.h"
#include "text_codec.h"

namespace tools {
namespace {

bool StartsWith(const std::string& s, const std::string& p) {
  return s.compare(0, p.size(), p) == 0;
}

std::string Lower(std::string s) {
  script::LowerInPlace(s);
  return s;
}

const char* const kHeaders[] = {"!info",      "!src",   "!dst",     "!files",
                                "!ico",       "!start", "!name",    "!version",
                                "!publisher", "!icon",  "!picture", "!uninstall"};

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
  // Takes the text, which the walk then holds as its own: one copy of a
  // large script, not two.
  explicit Checker(std::string text) : text_(std::move(text)), lines_(script::LineCount(text_)) {}

  ScriptCheck Run() {
    if (!text_.empty() && text_.find('\r') == std::string::npos && text_.find('\n') != std::string::npos)
      Warn(1, "lf-line-ends",
           "the script has LF line ends: the wizard reads it as one single line "
           "(save it with CR LF)");
    walked_ = WalkScript(std::move(text_), nullptr, this, &out_.files);
    const script::InstallState& walked = walked_;
    out_.product = walked.Product;
    if (walked.Product) CheckProductValues(*walked.Product, out_.productLines, out_.diags);
    // A line that reads "eof" ends the script where it stands: said when
    // text follows it, which the walk's own copy of the text tells.
    for (int at : eofLines_) {
      for (int i = at + 1; i <= lines_; ++i) {
        if (!script::Trim(walked.RuleText.Line(i).value_or("")).empty()) {
          Warn(at, "text-after-eof",
               "a line 'eof' ends the script here: the lines after it are never read");
          break;
        }
      }
    }
    out_.text = std::move(walked_.RuleText);
    return std::move(out_);
  }

  void OnLine(const script::LineEvent& e) override {
    switch (e.role) {
      case script::LineRole::BlockStart:
        blockStart_ = e.line;
        blockKind_ = e.text;
        if (e.productBlock) out_.productLines.block = e.line;
        break;
      case script::LineRole::Header: header_ = e.text; break;
      case script::LineRole::Value:
        if (e.productBlock)
          ProductValue(e.line);
        else if (header_ == "!dst" || header_ == "!start")
          Variables(e.line, e.text);
        break;
      case script::LineRole::NotAMarker: NotAMarker(e.line, e.text); break;
      case script::LineRole::EndOfScript:
        if (e.line <= lines_) eofLines_.push_back(e.line);
        break;
      case script::LineRole::Ignored: Ignored(e.line, e.text); break;
      case script::LineRole::FileLine:
        FileLine(e.line, *e.fields);
        break;
      default: break;
    }
  }

 private:
  void Warn(int line, const char* code, std::string text) {
    out_.diags.push_back({line, false, code, std::move(text)});
  }
  void Error(int line, const char* code, std::string text) {
    out_.diags.push_back({line, true, code, std::move(text)});
  }

  // Between blocks: before any block the wizard has no page to show.
  void NotAMarker(int at, const std::string& line) {
    std::string low = Lower(line);
    std::string what;
    // Before the first block the same line is worse, no page at all, so
    // it has a code of its own: one the build cannot be told to pass.
    const bool first = blockKind_.empty();
    const char* code;
    if (line == "<end>") {
      what = "'<end>' closes no block";
      code = first ? "stray-end-before-blocks" : "stray-end";
    } else if (low == "<cf>" || low == "<start>" || low == "<end>") {
      what = "'" + Shown(line) + "' is no block marker (markers are lower case)";
      code = first ? "marker-case-before-blocks" : "marker-case";
    } else if (StartsWith(low, "<cf>") || StartsWith(low, "<start>")) {
      what = "'" + Shown(line) + "' is no block marker: nothing may follow the marker on its line";
      code = first ? "text-after-marker-before-blocks" : "text-after-marker";
    } else {
      what = "'" + Shown(line) + "' is no block marker";
      code = first ? "not-a-block-marker-before-blocks" : "not-a-block-marker";
    }
    if (first)
      Error(at, code, what + "; the wizard shows no page and Next does nothing");
    else
      Warn(at, code, what + "; the wizard ignores it and Next repeats the previous page's action");
  }

  void Ignored(int at, const std::string& line) {
    if (line.empty()) return;
    const char* kind = blockKind_.c_str();
    const std::string t = script::Trim(line), low = Lower(t);
    for (const char* h : kHeaders) {
      if (line == h) {
        Warn(at, "section-of-other-block",
             "section '" + line + "' is not one of a " + kind +
                 " block: the wizard ignores it and its value lines");
        return;
      }
      if (low == h) {
        Warn(at, "not-a-section-header",
             "'" + Shown(line) + "' is no section header (headers are lower case, in the "
                 "first column, with no blanks after them): the wizard ignores it");
        return;
      }
    }
    if (t == "<cf>" || t == "<start>") {
      Warn(at, "block-without-end",
           std::string("the ") + kind + " block of line " + std::to_string(blockStart_) +
               " has no <end>: this marker is ignored and the block runs on into "
               "this one");
      return;
    }
    if (StartsWith(low, "<end>")) {
      Warn(at, "not-a-block-end",
           "'" + Shown(line) + "' is no block end (\"<end>\" stands alone in the first "
               "column): the block runs on");
      return;
    }
    if (StartsWith(low, "<cf>") || StartsWith(low, "<start>")) {
      Warn(at, "marker-in-open-block",
           "'" + Shown(line) + "' is no block marker, and the " + kind + " block of line " +
               std::to_string(blockStart_) + " has no <end>: the wizard ignores the line");
      return;
    }
    Warn(at, "line-means-nothing",
         "'" + Shown(line) + "' means nothing in a " + kind + " block: the wizard ignores it");
  }

  void Key(int at, const std::string& raw, bool isField2) {
    const std::string key = Lower(script::Trim(raw));
    if (key.empty()) return;
    const script::KeyKind kind = script::ClassifyKey(key);
    if (kind == script::KeyKind::Lzw || kind == script::KeyKind::Lzma) return;
    if (isField2 && script::IsSubPath(key)) {
      if (HasDotDot(key))
        Error(at, "sub-path-climbs-out",
              "the sub-path '" + Shown(key) + "' climbs out of the destination folder with '..'");
      return;
    }
    if (kind == script::KeyKind::Resource) {
      if (key.size() == 2)
        Warn(at, "empty-resource-name",
             "'" + Shown(script::Trim(raw)) + "' names no resource: the file is read from "
                 "the source folder at install time");
      else if (static_cast<unsigned char>(key[2]) <= 0x20)
        Warn(at, "blank-after-r",
             "blank after 'r:' in '" + Shown(script::Trim(raw)) +
                 "': the blank is part of the resource name");
      return;
    }
    std::string hint;
    const char* code = "unknown-key";
    if (isField2 && key[0] == '\\') {
      hint = " (a sub-path is longer than two characters and begins and ends with '\\')";
      code = "unknown-key-like-sub-path";
    } else if (key.find('|') != std::string::npos) {
      hint = " (everything after the third '|' is one key)";
      code = "unknown-key-after-third-bar";
    }
    Warn(at, code, "unknown key '" + Shown(script::Trim(raw)) + "' is ignored" +
                       (hint.empty() ? " (keys are 'lzw', 'lzma' and 'r:NAME')" : hint));
  }

  void FileLine(int at, const script::FileLineFields& fields) {
    const std::string& src = fields.source;
    if (src.empty()) Warn(at, "no-source-name", "file line without a source name");
    if (HasDotDot(src))
      Error(at, "source-climbs-out",
            "the source name '" + Shown(src) + "' climbs out of its folder with '..'");
    Key(at, fields.keys[0], true);
    Key(at, fields.keys[1], false);
    Key(at, fields.keys[2], false);
    // The wizard takes the later of two methods; a packager storing the
    // other would make a payload it decodes with the wrong decoder.
    std::vector<std::string> methods;
    for (const std::string& raw : fields.keys) {
      const std::string key = Lower(script::Trim(raw));
      const script::KeyKind kind = script::ClassifyKey(key);
      const bool method = kind == script::KeyKind::Lzw || kind == script::KeyKind::Lzma;
      if (method && std::find(methods.begin(), methods.end(), key) == methods.end())
        methods.push_back(key);
    }
    if (methods.size() > 1)
      Error(at, "two-methods",
            "the line has two methods, '" + methods[0] + "' and '" + methods[1] +
                "': keep one");
  }

  // The installer expands %NAME% from its environment; a name that
  // Windows does not set stays as written, and the folder with it.
  void Variables(int at, const std::string& value) {
    for (const std::string& name : script::VariableNames(value)) {
      if (script::IsStandardVariable(name)) continue;
      Warn(at, "unknown-variable",
           "'%" + Shown(name) +
               "%' is no variable Windows sets: the installer leaves it as "
               "written (such as %LOCALAPPDATA%, %APPDATA%, %PROGRAMFILES%, %USERPROFILE%)");
    }
  }

  void ProductValue(int at) {
    ProductLines& l = out_.productLines;
    if (header_ == "!name")
      l.name = at;
    else if (header_ == "!version")
      l.version = at;
    else if (header_ == "!publisher")
      l.publisher = at;
    else if (header_ == "!icon")
      l.icon = at;
    else if (header_ == "!picture")
      l.picture = at;
  }

  std::string text_;
  script::InstallState walked_;
  const int lines_;
  std::string header_;  // the section header read last
  int blockStart_ = 0;
  std::string blockKind_;      // of the block being read; empty before the first
  std::vector<int> eofLines_;  // lines that read "eof"
  ScriptCheck out_;
};

// A script saved as UTF-16 ("Unicode" in some editors): its mark, or, for
// one without, a zero in every other byte of its start, where a script's
// first characters are ASCII.
bool LooksUtf16(std::string_view stored) {
  if (stored.size() >= 2 && ((stored[0] == '\xFF' && stored[1] == '\xFE') ||
                             (stored[0] == '\xFE' && stored[1] == '\xFF')))
    return true;
  const size_t n = std::min<size_t>(stored.size() & ~size_t{1}, 32);
  if (n < 8) return false;
  int evenZeros = 0, oddZeros = 0;
  for (size_t i = 0; i < n; ++i) (i % 2 ? oddZeros : evenZeros) += stored[i] == '\0';
  return evenZeros == static_cast<int>(n / 2) || oddZeros == static_cast<int>(n / 2);
}

// UTF-8 without its mark, which the wizard reads as CP1251. No Russian
// text in CP1251 passes for UTF-8: read as CP1251, every character beyond
// ASCII in UTF-8 is a capital from В to Я or a small letter from а to ф,
// followed by one to three of the signs and rare letters of 0x80-0xBF (Рћ,
// СЃ, в„–), never two Russian letters in a row. So text that is valid
// UTF-8 and holds any such character is no plausible CP1251, and the first
// line that holds one shows the author what the wizard would make of it.
// Reading past the stored bytes a piece at a time, the reader lets go of
// what it has read (a large script is mapped); so much at once.
constexpr size_t kPiece = size_t{1} << 20;

struct Misread {
  int line = 0;  // 0: none
  std::string text;
};

// The line, read as the wizard counts lines, and its text.
Misread FirstLineMisreadAsCp1251(std::string_view stored, const ReadPast& readPast) {
  for (size_t i = 0, told = 0; i < stored.size();) {
    const script::Utf8Char u = script::DecodeUtf8(stored, i);
    if (!u.ok) return {};
    i += u.length;
    if (readPast && i - told >= kPiece) readPast(told = i);
  }
  int n = 1;
  for (size_t p = 0, told = 0; p < stored.size(); p = script::NextLineStart(stored, p), ++n) {
    const size_t cr = std::min(stored.find('\r', p), stored.size());
    const std::string_view line = stored.substr(p, cr - p);
    for (unsigned char c : line)
      if (c >= 0x80) return {n, std::string(line)};
    if (readPast && p - told >= kPiece) readPast(told = p);
  }
  return {};
}

std::string Example(const std::string& utf8Line) {
  std::string line = script::Trim(utf8Line);
  size_t cut = 0, chars = 0;
  while (cut < line.size() && chars < 24) {
    cut += script::DecodeUtf8(line, cut).length;
    ++chars;
  }
  return line.substr(0, cut) + (cut < line.size() ? "..." : "");
}

// What the stored form of the script would make the wizard misread.
void EncodingFindings(const script::DecodedScript& decoded, const Misread& misread,
                      const script::ScriptText& text, ScriptCheck& out) {
  if (decoded.encoding == script::ScriptEncoding::Utf8) {
    int last = 0;
    for (size_t at : decoded.replaced) {
      const int line = text.LineOf(at);
      if (line == last) continue;
      last = line;
      out.diags.push_back({line, true, "not-utf-eight-after-mark",
                           "bytes that are no UTF-8 in a script that begins with the UTF-8 mark: "
                           "the wizard shows each run of them as '\xEF\xBF\xBD'"});
    }
    return;
  }
  if (misread.line) {
    const std::string& utf8 = misread.text;
    out.diags.push_back(
        {misread.line, false, "utf-eight-without-mark",
         "the script is UTF-8 without the UTF-8 mark, so the wizard reads it as CP1251: '" +
             Shown(Example(utf8)) + "' shows as '" + Shown(Example(script::Cp1251ToUtf8(utf8))) +
             "'; save it as UTF-8 with the mark (BOM)"});
  }
}

}  // namespace

script::DecodedScript DecodeInPieces(std::string_view stored, const ReadPast& readPast) {
  // Decoded twice: once only to learn the size, so that the text is
  // written into room made for it once, never moved to a larger one.
  size_t size = 0;
  script::DecodedScript d;
  for (size_t at = 0; at < stored.size();) {
    at = script::DecodeScriptPiece(stored, at, at + kPiece, d);
    size += d.text.size();
    d.text.clear();
    d.replaced.clear();
    if (readPast) readPast(at);
  }
  d = script::DecodedScript();
  d.text.reserve(size);
  for (size_t at = 0; at < stored.size();) {
    at = script::DecodeScriptPiece(stored, at, at + kPiece, d);
    if (readPast) readPast(at);
  }
  return d;
}

ScriptCheck CheckScript(std::string_view stored, const ReadPast& readPast) {
  if (LooksUtf16(stored)) {
    ScriptCheck check;
    check.diags.push_back(
        {0, true, "script-in-utf-sixteen",
         "the script is UTF-16: the wizard reads a script as CP1251, or as UTF-8 when it begins "
         "with the UTF-8 mark, and finds no page in this one; save it as UTF-8 with the mark "
         "(BOM)"});
    return check;
  }
  // What only the stored form tells is learnt first, so that the stored
  // bytes are read past and let go before the decoded text is made.
  Misread misread;
  if (stored.substr(0, script::kUtf8Mark.size()) != script::kUtf8Mark)
    misread = FirstLineMisreadAsCp1251(stored, readPast);
  script::DecodedScript decoded = DecodeInPieces(stored, readPast);
  ScriptCheck check = Checker(std::move(decoded.text)).Run();
  EncodingFindings(decoded, misread, check.text, check);
  return check;
}

const std::vector<DiagnosticKind> kDiagnosticKinds = {
    // The script as a whole.
    {"script-unreadable", "the script file cannot be read"},
    {"empty-script", "the script is empty"},
    {"script-in-utf-sixteen", "UTF-16: the wizard finds no page in it"},
    {"utf-eight-without-mark", "UTF-8 without its mark: read as CP1251"},
    {"not-utf-eight-after-mark", "bytes that are no UTF-8 after the UTF-8 mark"},
    {"lf-line-ends", "LF line ends: the wizard sees one line"},
    {"text-after-eof", "text after a line 'eof', never read"},
    // Between blocks: before the first one, no page at all.
    {"stray-end-before-blocks", "'<end>' before any block: no page at all"},
    {"marker-case-before-blocks", "marker not in lower case: no page at all"},
    {"text-after-marker-before-blocks", "text after a marker: no page at all"},
    {"not-a-block-marker-before-blocks", "no block marker: no page at all"},
    {"stray-end", "'<end>' between blocks: ignored"},
    {"marker-case", "marker not in lower case: ignored"},
    {"text-after-marker", "text after a marker: line ignored"},
    {"not-a-block-marker", "no block marker between blocks: ignored"},
    // Inside a block.
    {"section-of-other-block", "section this kind of block lacks: ignored"},
    {"not-a-section-header", "header in the wrong case or with blanks"},
    {"block-without-end", "block without <end> runs into the next"},
    {"not-a-block-end", "'<end>' not alone in the first column"},
    {"marker-in-open-block", "bad marker in a block without <end>"},
    {"line-means-nothing", "a line that means nothing in its block"},
    // File lines.
    {"no-source-name", "file line without a source name"},
    {"source-climbs-out", "source name climbs out with '..'"},
    {"sub-path-climbs-out", "destination sub-path climbs out with '..'"},
    {"empty-resource-name", "'r:' without a name: read at install time"},
    {"blank-after-r", "blank after 'r:', part of the name"},
    {"unknown-key", "key not 'lzw', 'lzma' or 'r:NAME': ignored"},
    {"two-methods", "a file line with both 'lzw' and 'lzma'"},
    {"unknown-key-like-sub-path", "field 2 begins with '\\', is no sub-path"},
    {"unknown-key-after-third-bar", "more than three '|': the rest is one key"},
    // The source folder and what goes into the installer.
    {"source-folder-missing", "the --src folder is missing or no folder"},
    {"source-file-unreadable", "a file to pack cannot be read, or is no regular file"},
    {"resource-name-reserved", "name the installer keeps (RULES, DIGESTS)"},
    {"resource-name-numeric", "resource name begins with '#', a number"},
    {"resource-name-case-unsure", "a letter Windows may upper-case otherwise"},
    {"resource-holds-two-files", "one resource name for two different files"},
    {"solid-lines-apart", "with --solid, a line naming a solid block's resource apart from its run or "
                          "without 'lzma'"},
    {"grows-when-packed", "an lzw or lzma file grows when compressed"},
    {"installer-too-large", "files stored as they are pass 1024 MB"},
    // The product block.
    {"product-name-missing", "the product block has no !name"},
    {"product-version-bad", "!version not up to four dotted numbers"},
    {"product-icon-missing", "the !icon file is not in the source folder"},
    {"product-icon-malformed", "the !icon file is no .ico"},
    {"product-picture-missing", "the !picture file is not in the source folder"},
    {"product-picture-malformed", "the !picture file is no BMP or PNG it can read"},
    {"product-picture-size", "the !picture is not 100 x 300 pixels"},
    {"unknown-variable", "%NAME% that Windows does not set"},
};

bool ReportDiagnostics(const std::string& scriptPath, std::vector<Diagnostic> diags,
                       bool werror, bool json) {
  std::stable_sort(diags.begin(), diags.end(),
                   [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
  int errors = 0, warnings = 0;
  for (const Diagnostic& d : diags) {
    bool err = d.error || werror;
    (err ? errors : warnings)++;
    if (json)
      std::printf("{\"file\":%s,\"line\":%d,\"severity\":\"%s\",\"code\":%s,\"message\":%s%s}\n",
                  JsonString(scriptPath).c_str(), d.line, err ? "error" : "warning",
                  JsonString(d.code).c_str(), JsonString(d.text).c_str(),
                  err && !d.error ? ",\"werror\":true" : "");
    else if (d.line > 0)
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
