// Reading the current user's registry. Keys are opened for reading only:
// the installer never writes the registry, and asking for more than
// reading fails where a policy locks the key for the user.
#pragma once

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

}  // namespace win
