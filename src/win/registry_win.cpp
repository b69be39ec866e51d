/*
 * Opens, reads and writes keys under HKEY_CURRENT_USER, with names and text turned from UTF-8 to
 * UTF-16 and back. ReadString works on the key that OpenCurrentUser opened, while
 * WriteCurrentUserKey opens its own handle, with the right to set values only.
 */
#include "win/registry.h"

#include <windows.h>

#include <vector>

#include "win/system_error.h"
#include "win/text.h"

namespace win {

bool RegistryKey::OpenCurrentUser(const std::string& path) {
  std::string relative = path;
  if (!relative.empty() && relative.front() == '\\') relative.erase(0, 1);
  HKEY key = nullptr;
  const LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, Wide(relative), 0, KEY_READ, &key);
  // A failed open also drops the key held before, so no later read can reach the old one.
  key_.Reset(rc == ERROR_SUCCESS ? key : nullptr);
  return key_.get() != nullptr;
}

std::string RegistryKey::ReadString(const std::string& name) {
  const Wide wideName(name);
  DWORD type = 0;
  DWORD size = 0;
  LONG rc = RegQueryValueExW(key_.get(), wideName, nullptr, &type, nullptr, &size);
  if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return {};
  if (type != REG_SZ && type != REG_EXPAND_SZ) {
    throw RegistryError("Invalid data type for '" + name + "'");
  }
  // In bytes, and a value need not end with its zero nor fill whole
  // units: one more unit than it holds is always room for both.
  std::vector<wchar_t> data;
  // The value may grow between the two calls: asked again until it fits.
  do {
    // A value of 7 bytes gets 7 / 2 + 2 = 5 units, which is 10 bytes.
    data.assign(size / sizeof(wchar_t) + 2, L'\0');
    // The call reads this as the room available and overwrites it with the size needed, which
    // sizes the next round.
    size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    rc = RegQueryValueExW(key_.get(), wideName, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                          &size);
  } while (rc == ERROR_MORE_DATA);
  if (rc != ERROR_SUCCESS) return {};
  return Utf8(data.data());
}

// Stops at the first value that fails; the key and the values before it stay written.
void WriteCurrentUserKey(const std::string& path, const RegistryValue* values, size_t count) {
  HKEY created = nullptr;
  LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, Wide(path), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_SET_VALUE, nullptr, &created, nullptr);
  if (rc != ERROR_SUCCESS) ThrowError<RegistryError>(rc, "не удалось записать раздел реестра", path);
  RegistryKeyHandle key;
  key.Reset(created);
  for (size_t i = 0; i < count; ++i) {
    const RegistryValue& v = values[i];
    if (v.text) {
      const Wide text(*v.text);
      // The size is in bytes and counts the closing zero: "abc" is stored as (3 + 1) * 2 = 8.
      rc = RegSetValueExW(key.get(), Wide(v.name), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    } else {
      rc = RegSetValueExW(key.get(), Wide(v.name), 0, REG_DWORD,
                          reinterpret_cast<const BYTE*>(&v.number), sizeof v.number);
    }
    if (rc != ERROR_SUCCESS)
      ThrowError<RegistryError>(rc, "не удалось записать значение реестра", path + "\\" + v.name);
  }
}

}  // namespace win
