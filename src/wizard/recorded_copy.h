// The installer's side of uninstalling: the record of what it wrote, the
// uninstaller beside the files, the entry among the programs Windows lists.
#pragma once

#include <string>

#include "copy/copy_files.h"
#include "script/install_state.h"

namespace wizard {

// Where the product is registered, under HKEY_CURRENT_USER, the record's
// key appended; the uninstaller deletes what the installer wrote there.
inline constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// A folder as Windows lists it: no backslash at its end, but a drive's.
inline std::string WithoutBackslash(std::string folder) {
  while (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  return folder;
}

// A destination page's copy: recorded, with the uninstaller written and
// the product registered, when the script's product block asks for an
// uninstaller; otherwise the plain copy.
void CopyForProduct(script::InstallState& state, copy::Progress& progress);
// The desktop link made after such a copy, recorded; returns `link`.
std::string RecordLink(const std::string& link, const std::string& target);

}  // namespace wizard
