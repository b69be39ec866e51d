// The application layer: safe start, COM, the window's run, exit.
#pragma once

namespace wizard {

// Restricts DLL loading to the system folder. Call before anything else,
// so nothing planted beside a downloaded installer is ever loaded.
void RestrictDllSearch();

// COM in a single-threaded apartment around the wizard window's whole run;
// the install state lives as long. Returns the process's exit code.
int RunApplication();

}  // namespace wizard
