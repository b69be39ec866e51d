// Folder names, apart from the engine: the uninstaller and the wizard's
// flow need them and nothing else of it, and a call into engine.cpp would
// link its decoders too.
#include <string>

#include "copy/copy_files.h"
#include "copy/engine.h"

namespace copy {

std::string FolderOf(const std::string& path) {
  size_t pos = path.find_last_of("\\:");
  return pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
}

void EndWithBackslash(std::string& dir) {
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
}

}  // namespace copy
