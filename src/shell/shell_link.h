// The shortcut on the user's desktop: where the desktop is (the current
// user's Shell Folders key) and the .lnk file that points at a program.
#pragma once

#include <string>

namespace shell {

// The text of value `name` under HKCU's Shell Folders key, as stored.
// Throws win::RegistryError when the key, the value or its text is
// missing.
std::string GetShellFolder(const std::string& name);

// Writes <desktop>\<target's name>.lnk pointing at `target`.
// Needs COM initialised on this thread. Throws win::ComError,
// win::InterfaceError or win::RegistryError. Returns the link file's path.
std::string CreateDesktopLink(const std::string& target);

// The program a link file points at, as the link object reads it; empty
// when it is no link it can read. Needs COM initialised on this thread.
std::string LinkTargetOf(const std::string& linkPath) noexcept;

// The link file's path for `target` in `desktop`: the target's file name
// (after the last backslash or colon) with its extension, from the last
// dot on, replaced by ".lnk".
std::string LinkPathFor(const std::string& desktop, const std::string& target);

}  // namespace shell
