// The application layer: safe start, COM, the window's run, exit. The
// installer and the uninstaller are two executables of the same sources,
// each entered through its own run, so neither carries the other's code.
#pragma once

namespace wizard {

// Restricts DLL loading to the system folder. Call before anything else,
// so nothing planted beside a downloaded installer is ever loaded.
void RestrictDllSearch();

// The installer: COM in a single-threaded apartment around the wizard
// window's whole run; the install state lives as long. With switches on
// the command line (/S, /D=, /LOG=) the run is reported, unattended with
// /S, and the exit code tells how it ended; without them it is always 0.
int RunApplication();

// The uninstaller (uninstall_win.cpp): its page and its removal, reported
// and ended as the installer's run is (/S, /LOG=), after which it removes
// itself. Returns the exit code.
int RunUninstallerApplication();

}  // namespace wizard
