// The resource names mkinstall init gives the files of a folder.
#pragma once

#include <map>
#include <set>
#include <string>

namespace tools {

// Hands out resource names, each once: upper-case Latin letters, digits
// and '_', made from a file's path (Cyrillic transliterated, any other
// letter a gap), never one the installer keeps for itself. Such a name
// means the same to every Windows.
class ResourceNames {
 public:
  ResourceNames();
  // `relPath`: the file's path below the folder, UTF-8, either separator.
  std::string For(const std::string& relPath);

 private:
  std::set<std::string> taken_;
  std::map<std::string, int> next_;  // the suffix to try next, by base
};

}  // namespace tools
