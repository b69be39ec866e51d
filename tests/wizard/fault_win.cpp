// Linked into a test build of the installer: the private message
// WM_APP + 0x77 makes whichever of the window's procedures receives it
// throw, so a test can see each one catch at its own boundary.
#include <windows.h>

#include <string>

#include "errors.h"
#include "win/window_proc.h"

namespace {

void ThrowOnFaultMessage(const char* windowClass, unsigned message) {
  if (message == WM_APP + 0x77) throw install::Error(std::string("injected fault in ") + windowClass);
}

const bool kInstalled = (win::SetMessageHook(ThrowOnFaultMessage), true);

}  // namespace
