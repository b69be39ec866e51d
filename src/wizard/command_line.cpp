#include "wizard/command_line.h"

namespace wizard {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The switch's name in front of `text`, any case.
bool HasPrefix(const std::string& text, const char* prefix) {
  size_t i = 0;
  for (; prefix[i]; ++i) {
    if (i >= text.size()) return false;
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != prefix[i]) return false;
  }
  return true;
}

std::string Unquoted(std::string text) {
  while (!text.empty() && IsBlank(text.back())) text.pop_back();
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    text = text.substr(1, text.size() - 2);
  }
  return text;
}

// The program's name as the system quotes it: up to the closing quote, or
// up to the first blank.
size_t SkipProgramName(const std::string& raw) {
  size_t i = 0;
  if (i < raw.size() && raw[i] == '"') {
    const size_t close = raw.find('"', 1);
    return close == std::string::npos ? raw.size() : close + 1;
  }
  while (i < raw.size() && !IsBlank(raw[i])) ++i;
  return i;
}

bool IsSwitchAt(const std::string& text, size_t at) {
  const std::string rest = text.substr(at);
  if (HasPrefix(rest, "/LOG=") || HasPrefix(rest, "/D=")) return true;
  return HasPrefix(rest, "/S") && (rest.size() == 2 || IsBlank(rest[2]));
}

// Where a "/D=" argument at the start of `text` ends.
size_t EndOfDestination(const std::string& text) {
  for (size_t at = 4; at < text.size(); ++at) {
    if (IsBlank(text[at - 1]) && IsSwitchAt(text, at)) return at;
  }
  return text.size();
}

}  // namespace

CommandLine ParseCommandLine(const std::string& raw, bool uninstaller) {
  CommandLine cl;
  size_t i = SkipProgramName(raw);
  for (;;) {
    while (i < raw.size() && IsBlank(raw[i])) ++i;
    if (i >= raw.size()) break;
    cl.given = true;
    const std::string rest = raw.substr(i);
    // The destination takes the rest of the line as it stands, so a folder
    // with blanks needs no quotes; quotes around it are taken off. Only
    // another of our switches after a blank ends it early: no folder name
    // holds a "/".
    if (HasPrefix(rest, "/D=") && !uninstaller) {
      const size_t end = EndOfDestination(rest);
      const std::string path = Unquoted(rest.substr(3, end - 3));
      if (path.empty()) cl.unknown.push_back(Unquoted(rest.substr(0, end)));
      else cl.destination = path;
      i += end;
      continue;
    }
    // One argument: up to a blank outside quotes, the quotes dropped.
    std::string arg;
    bool quoted = false;
    for (; i < raw.size() && (quoted || !IsBlank(raw[i])); ++i) {
      if (raw[i] == '"') quoted = !quoted;
      else arg += raw[i];
    }
    if (HasPrefix(arg, "/S") && arg.size() == 2) {
      cl.silent = true;
    } else if (HasPrefix(arg, "/LOG=") && arg.size() > 5) {
      cl.logFile = arg.substr(5);
    } else if (HasPrefix(arg, "/ORIGIN=") && arg.size() > 8 && uninstaller) {
      cl.origin = arg.substr(8);
    } else if (HasPrefix(arg, "/D=") && arg.size() > 3 && !uninstaller) {
      cl.destination = arg.substr(3);  // "/D=c:\a b" in quotes, anywhere
    } else {
      cl.unknown.push_back(arg);
    }
  }
  return cl;
}

}  // namespace wizard
