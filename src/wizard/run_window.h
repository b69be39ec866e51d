// The wizard with its window: what the installer runs when a person is
// there to click.
#pragma once

#include <string>

#include "script/install_state.h"
#include "wizard/flow.h"

namespace wizard {

// Makes the wizard window, runs its creation handler (the script's first
// page), shows it and runs the event loop until it is closed. An exception
// that escapes a handler or any window procedure is shown in a message box
// titled `title`, and the loop goes on.
void RunWizardWindow(script::InstallState& state, const FlowActions& actions,
                     const std::string& title);

}  // namespace wizard
