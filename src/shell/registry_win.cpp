// Where the desktop is: the current user's Shell Folders key, read through
// a small registry class of our own.
#include <windows.h>

#include <string>

#include "shell/shell_link.h"

namespace shell {

namespace {

constexpr char kShellFoldersKey[] =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

std::string WithName(const char* format, const std::string& name) {
  std::string text = format;
  text.replace(text.find("%s"), 2, name);
  return text;
}

// One open key under a root. Keys are opened for reading only: the
// installer never writes the registry, and asking for more than reading
// fails where a policy locks the key for the user. The key is closed when
// the object goes, errors included.
class Registry {
 public:
  explicit Registry(HKEY root) : root_(root) {}
  ~Registry() { CloseKey(); }
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // `path` may begin with a backslash: it is always taken from the root.
  bool OpenKeyReadOnly(const std::string& path) {
    CloseKey();
    std::string relative = path;
    if (!relative.empty() && relative.front() == '\\') relative.erase(0, 1);
    HKEY key = nullptr;
    if (RegOpenKeyExA(root_, relative.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
      return false;
    }
    key_ = key;
    return true;
  }

  // A text value as stored, up to its first zero character; environment
  // references stay as they are. A missing value reads as empty text, a
  // value of another type raises.
  std::string ReadString(const std::string& name) {
    DWORD type = 0;
    DWORD size = 0;
    LONG rc = RegQueryValueExA(key_, name.c_str(), nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return {};
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
      throw ERegistryException(WithName("Invalid data type for '%s'", name));
    }
    std::string data;
    do {
      data.resize(size + 1);
      size = static_cast<DWORD>(data.size());
      rc = RegQueryValueExA(key_, name.c_str(), nullptr, &type,
                            reinterpret_cast<BYTE*>(&data[0]), &size);
    } while (rc == ERROR_MORE_DATA);
    if (rc != ERROR_SUCCESS) return {};
    data.resize(size);
    return data.substr(0, data.find('\0'));
  }

  void CloseKey() {
    if (key_ != nullptr) {
      RegCloseKey(key_);
      key_ = nullptr;
    }
  }

 private:
  HKEY root_;
  HKEY key_ = nullptr;
};

}  // namespace

std::string GetShellFolder(const std::string& name) {
  Registry registry(HKEY_CURRENT_USER);
  if (!registry.OpenKeyReadOnly(kShellFoldersKey)) {
    throw ERegistryException(WithName("Folder key \"%s\" not found", kShellFoldersKey));
  }
  std::string folder = registry.ReadString(name);
  if (folder.empty()) {
    throw ERegistryException(WithName("\"%s\" item not found in registry", name));
  }
  return folder;
}

}  // namespace shell
