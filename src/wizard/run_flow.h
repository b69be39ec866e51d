// A run of the wizard's flow, shared by the installer and the uninstaller.
#pragma once

#include <string>

#include "wizard/command_line.h"
#include "wizard/flow.h"

namespace wizard {

// The flow with its window or without (/S), reported with switches:
// `actions` says what it runs (the uninstaller's page when its
// `uninstall` is set, else the script); `fault` is a store's fault that
// ends it at once. Returns its exit code.
int RunFlow(const CommandLine& switches, FlowActions actions, const std::string& fault);

}  // namespace wizard
