// Where the desktop is: the current user's Shell Folders key.
#include <string>

#include "shell/shell_link.h"
#include "win/registry.h"
#include "win/system_error.h"

namespace shell {
namespace {

// The leading backslash does no harm: OpenCurrentUser drops one before it opens the key.
constexpr char kShellFoldersKey[] =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

}  // namespace

std::string GetShellFolder(const std::string& name) {
  win::RegistryKey key;
  if (!key.OpenCurrentUser(kShellFoldersKey)) {
    throw win::RegistryError(std::string("Folder key \"") + kShellFoldersKey + "\" not found");
  }
  std::string folder = key.ReadString(name);
  // ReadString gives empty text for a missing value and for one stored empty, so both end in this
  // error.
  if (folder.empty()) throw win::RegistryError("\"" + name + "\" item not found in registry");
  return folder;
}

}  // namespace shell
