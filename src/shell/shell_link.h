// The shortcut on the user's desktop: where the desktop is (the current
// user's Shell Folders key) and the .lnk file that points at a program.
#pragma once

#include <cstdint>
#include <string>

#include "errors.h"

namespace shell {

// A registry key or value that the installer needs and cannot read.
class ERegistryException : public install::Error {
 public:
  using install::Error::Error;
};

// A failed COM call; the text is the system's message for the code, or
// "OLE error XXXXXXXX" where the system has none.
class EOleSysError : public install::Error {
 public:
  explicit EOleSysError(int32_t code);
  int32_t ErrorCode() const { return code_; }

 private:
  int32_t code_;
};

// A COM object that lacks an interface we ask it for.
class EIntfCastError : public install::Error {
 public:
  EIntfCastError() : install::Error("Interface not supported") {}
};

// The text of value `name` under HKCU's Shell Folders key, as stored.
// Throws ERegistryException when the key, the value or its text is missing.
std::string GetShellFolder(const std::string& name);

// Writes <desktop>\<target's name>.lnk pointing at `target` (ANSI text).
// Needs COM initialised on this thread. Throws EOleSysError, EIntfCastError
// or ERegistryException. Returns the link file's path.
std::string CreateDesktopLink(const std::string& target);

// The link file's path for `target` in `desktop`: the target's file name
// (after the last backslash or colon) with its extension, from the last
// dot on, replaced by ".lnk".
std::string LinkPathFor(const std::string& desktop, const std::string& target);

}  // namespace shell
