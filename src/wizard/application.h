// The application layer: safe start, COM, the window's run, exit.
#pragma once

namespace wizard {

// Restricts DLL loading to the system folder. Call before anything else,
// so nothing planted beside a downloaded installer is ever loaded.
void RestrictDllSearch();

// COM in a single-threaded apartment around the wizard window's whole run;
// the install state lives as long. With switches on the command line (/S,
// /D=, /LOG=) the run is reported, unattended with /S, and the exit code
// tells how it ended; without them it is always 0.
int RunApplication();

}  // namespace wizard
