// Names for mkinstall init: what a folder's file names become in a script
// (CP1251), whether Windows and the script can carry them at all, and the
// resource name each file is stored under.
#pragma once

#include <map>
#include <set>
#include <string>

namespace tools {

// UTF-8 to CP1251, character by character. False for bytes that are not
// UTF-8 and for a character CP1251 lacks: such a name is left out, never
// written with a stand-in.
bool Utf8ToCp1251(const std::string& utf8, std::string& cp1251);
bool IsUtf8(const std::string& text);

// Why Windows cannot carry `cp1251` as the name of one file or folder
// (or the script, for '|'); empty when it can.
std::string WindowsNameProblem(const std::string& cp1251);

// A name as Windows compares it: two names with the same fold are one
// file. Only for names WindowsNameProblem accepts, which have no trailing
// dots or blanks left to drop.
std::string WindowsFold(const std::string& cp1251);

// Hands out resource names, each once: upper-case Latin letters, digits
// and '_', made from a file's path (Cyrillic transliterated), never one
// the installer keeps for itself.
class ResourceNames {
 public:
  ResourceNames();
  // `relPath`: the file's path below the folder, CP1251, either separator.
  std::string For(const std::string& relPath);

 private:
  std::set<std::string> taken_;
  std::map<std::string, int> next_;  // the suffix to try next, by base
};

}  // namespace tools
