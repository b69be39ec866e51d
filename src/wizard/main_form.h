// The wizard window, TFormMain, with its controls, handlers and button skin.
#pragma once

#include <string>

#include "script/install_state.h"
#include "wizard/flow.h"

namespace wizard {

// Builds FormMain, runs FormCreate, shows the window and runs the event
// loop until it is closed; FormDestroy runs on the way out. An exception
// of a handler is shown in a message box titled `title`, and the loop
// goes on.
void RunMainForm(script::InstallState& state, const FlowActions& actions,
                 const std::string& title);

// For tests: called with the window's class name and the message number
// before any message reaches one of the window's procedures, so that a
// test can make each of them throw. Null (the default): nothing is called.
using MessageHook = void (*)(const char* windowClass, unsigned message);
void SetMessageHook(MessageHook hook);

}  // namespace wizard
