// The current user's registry. A key opened to be read is opened for
// reading only: asking for more fails where a policy locks the key for
// the user. The one key the installer writes is its product's entry
// among the programs Windows lists, and only that the uninstaller deletes.
#pragma once

#include <cstdint>
#include <string>

#include "win/scoped.h"

namespace win {

class RegistryKey {
 public:
  // HKEY_CURRENT_USER\path; a leading backslash is allowed, the path is
  // always taken from the root. False when the key cannot be opened.
  bool OpenCurrentUser(const std::string& path);

  // A text value as stored, up to its first zero character; environment
  // references stay as they are. A missing value reads as empty text; a
  // value of another type throws RegistryError.
  std::string ReadString(const std::string& name);

 private:
  RegistryKeyHandle key_;
};

// A value to write: text (REG_SZ), or a number (REG_DWORD) when `text`
// is null.
struct RegistryValue {
  const char* name;
  const std::string* text;
  uint32_t number;
};

// HKEY_CURRENT_USER\path, made with every missing key above it, with
// these values. Throws RegistryError naming the key or the value.
void WriteCurrentUserKey(const std::string& path, const RegistryValue* values, size_t count);

// Deletes HKEY_CURRENT_USER\path, a key without sub-keys, with its
// values; true when it is gone (or was never there).
bool DeleteCurrentUserKey(const std::string& path) noexcept;

}  // namespace win
