// The wizard window, TFormMain, with its controls, handlers and button skin.
#pragma once

#include <string>

#include "script/install_state.h"
#include "wizard/flow.h"

namespace wizard {

// Builds FormMain, runs FormCreate, shows the window and runs the event
// loop until it is closed; FormDestroy runs on the way out. An exception
// that escapes a handler or any window procedure is shown in a message box
// titled `title`, and the loop goes on.
void RunMainForm(script::InstallState& state, const FlowActions& actions,
                 const std::string& title);

}  // namespace wizard
