// The copy engine: writes every entry of the file list under DstDir, in
// list order, and moves the wizard's gauge as it goes.
#pragma once

#include "script/install_state.h"
#include "wizard/window_ops.h"

namespace copyfiles {

// Normalises SrcDir and DstDir in place (a trailing backslash), creates
// DstDir, copies every entry. Throws install::Error subclasses (CP1251
// messages naming the file); files already on disk are never left half
// written.
void CopyFiles(script::InstallState& st, wizard::WindowOps& window);

}  // namespace copyfiles
