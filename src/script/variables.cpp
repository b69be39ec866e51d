#include "script/variables.h"

#include "script/text_case.h"

namespace script {
namespace {

// Two percent signs and the name between them, which may hold blanks and
// parentheses (%ProgramFiles(x86)%), as Windows' names do.
struct Piece {
  size_t open = 0, close = 0;  // of the two signs
};

template <typename Each>
void ForEachPiece(const std::string& text, Each each) {
  size_t at = 0;
  while (at < text.size()) {
    const size_t open = text.find('%', at);
    if (open == std::string::npos) break;
    const size_t close = text.find('%', open + 1);
    if (close == std::string::npos) break;
    // each() says where to go on: past the closing sign when the name was
    // taken, at it when it stays text and may open the next name.
    at = each(Piece{open, close});
  }
}

std::string Upper(std::string s) {
  UpperInPlace(s);
  return s;
}

}  // namespace

std::string ExpandVariables(const std::string& text, const VariableLookup& lookup) {
  std::string out;
  size_t copied = 0;
  ForEachPiece(text, [&](const Piece& p) {
    if (p.close == p.open + 1) return p.close;  // "%%" is text, the second may open one
    const std::optional<std::string> value = lookup(text.substr(p.open + 1, p.close - p.open - 1));
    if (!value) return p.close;
    out.append(text, copied, p.open - copied);
    out += *value;
    copied = p.close + 1;
    return p.close + 1;
  });
  out.append(text, copied, std::string::npos);
  return out;
}

std::vector<std::string> VariableNames(const std::string& text) {
  std::vector<std::string> names;
  ForEachPiece(text, [&](const Piece& p) {
    if (p.close == p.open + 1) return p.close;
    names.push_back(text.substr(p.open + 1, p.close - p.open - 1));
    return p.close + 1;
  });
  return names;
}

bool IsStandardVariable(const std::string& name) {
  // Set for every user's process from XP on, except LOCALAPPDATA (Vista),
  // and PROGRAMDATA and PUBLIC (Vista): the per-user home of a program
  // needs LOCALAPPDATA all the same, so it is taken as standard.
  static const char* const kNames[] = {
      "ALLUSERSPROFILE", "APPDATA",      "COMMONPROGRAMFILES", "COMMONPROGRAMFILES(X86)",
      "COMPUTERNAME",    "HOMEDRIVE",    "HOMEPATH",           "LOCALAPPDATA",
      "PROGRAMDATA",     "PROGRAMFILES", "PROGRAMFILES(X86)",  "PROGRAMW6432",
      "PUBLIC",          "SYSTEMDRIVE",  "SYSTEMROOT",         "TEMP",
      "TMP",             "USERNAME",     "USERPROFILE",        "WINDIR",
  };
  const std::string upper = Upper(name);
  for (const char* n : kNames)
    if (upper == n) return true;
  return false;
}

std::optional<std::string> RebaseUnder(const std::string& program, const std::string& proposed,
                                       const std::string& chosen) {
  std::string base = proposed;
  while (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.pop_back();
  if (base.empty() || program.size() <= base.size() + 1) return std::nullopt;
  if (program[base.size()] != '\\' && program[base.size()] != '/') return std::nullopt;
  if (Upper(program.substr(0, base.size())) != Upper(base)) return std::nullopt;
  std::string to = chosen;
  while (!to.empty() && (to.back() == '\\' || to.back() == '/')) to.pop_back();
  return to + program.substr(base.size());
}

}  // namespace script
