// Uninstalling: the installer's side (the record of what it wrote, the
// uninstaller beside the files, the entry among the programs Windows
// lists) and the uninstaller's whole run.
#pragma once

#include <string>

#include "wizard/command_line.h"
#include "wizard/flow.h"

namespace wizard {

// The copy and the shortcut of `actions`, recorded for an uninstaller
// when the script's product block asks for one; otherwise as they were.
void RecordForUninstall(FlowActions& actions);

// Whether this executable is an uninstaller: its store holds the marker.
bool IsUninstaller();

// The uninstaller's run, its page or silent (/S), with its log (/LOG=);
// returns the exit code.
int RunUninstaller(const CommandLine& switches, const std::string& title);

}  // namespace wizard
