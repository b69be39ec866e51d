// The resource names mkinstall init gives the files of a folder.
#pragma once

#include <map>
#include <set>
#include <string>

namespace tools {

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
