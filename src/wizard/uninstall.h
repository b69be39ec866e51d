// Uninstalling: the installer's side (the record of what it wrote, the
// uninstaller beside the files, the entry among the programs Windows
// lists) and the uninstaller's whole run.
#pragma once

#include <string>

#include "copy/copy_files.h"
#include "script/install_state.h"
#include "wizard/command_line.h"
#include "wizard/flow.h"

namespace wizard {

// A destination page's copy: recorded, with the uninstaller written and
// the product registered, when the script's product block asks for an
// uninstaller; otherwise the plain copy.
void CopyForProduct(script::InstallState& state, copy::Progress& progress);
// The desktop link made after such a copy, recorded; returns `link`.
std::string RecordLink(const std::string& link, const std::string& target);

// Whether this executable is an uninstaller: its store holds the marker.
bool IsUninstaller();

// A run of the wizard's flow as the installer runs one, with its window or
// without (/S), reported with switches (application_win.cpp): the
// uninstaller's page when `uninstall` is given, else the script; `fault`
// is a store's fault that ends it at once. Returns its exit code.
int RunFlow(const CommandLine& switches, UninstallPage* uninstall, const std::string& fault);

// The uninstaller's run: its page and its removal through RunFlow, after
// which the uninstaller removes itself. Returns the exit code.
int RunUninstaller(CommandLine switches) noexcept;

}  // namespace wizard
