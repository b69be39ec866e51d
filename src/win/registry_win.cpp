#include "win/registry.h"

#include <windows.h>

namespace win {

bool RegistryKey::OpenCurrentUser(const std::string& path) {
  std::string relative = path;
  if (!relative.empty() && relative.front() == '\\') relative.erase(0, 1);
  HKEY key = nullptr;
  const LONG rc = RegOpenKeyExA(HKEY_CURRENT_USER, relative.c_str(), 0, KEY_READ, &key);
  key_.Reset(rc == ERROR_SUCCESS ? key : nullptr);
  return key_.get() != nullptr;
}

std::string RegistryKey::ReadString(const std::string& name) {
  DWORD type = 0;
  DWORD size = 0;
  LONG rc = RegQueryValueExA(key_.get(), name.c_str(), nullptr, &type, nullptr, &size);
  if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return {};
  if (type != REG_SZ && type != REG_EXPAND_SZ) {
    throw RegistryError("Invalid data type for '" + name + "'");
  }
  std::string data;
  // The value may grow between the two calls: asked again until it fits.
  do {
    data.resize(size + 1);
    size = static_cast<DWORD>(data.size());
    rc = RegQueryValueExA(key_.get(), name.c_str(), nullptr, &type,
                          reinterpret_cast<BYTE*>(&data[0]), &size);
  } while (rc == ERROR_MORE_DATA);
  if (rc != ERROR_SUCCESS) return {};
  data.resize(size);
  return data.substr(0, data.find('\0'));
}

}  // namespace win
