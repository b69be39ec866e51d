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

  // HKEY_CURRENT_USER\path for writing, made with every missing key above
  // it. Throws RegistryError naming the key.
  void CreateCurrentUser(const std::string& path);
  // A REG_SZ and a REG_DWORD value. Throw RegistryError naming the value.
  void WriteString(const std::string& name, const std::string& value);
  void WriteNumber(const std::string& name, uint32_t value);

 private:
  RegistryKeyHandle key_;
  std::string path_;  // for the messages of a key being written
};

// Deletes HKEY_CURRENT_USER\path, a key without sub-keys, with its
// values; true when it is gone (or was never there).
bool DeleteCurrentUserKey(const std::string& path);

}  // namespace win
