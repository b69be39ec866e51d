// The installer's entry point: make DLL loading safe, then run the wizard.
#include <cstdlib>

#include "wizard/application.h"

// The runtime's own handler for an exception that nothing catches prints
// its type's name on the console, and with it comes a whole C++ name
// demangler (about 50 KB of every download). A window program has no
// console to print on, and every handler and window procedure of ours
// catches what it can meet: ending at once says as much.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

int main() {
  wizard::RestrictDllSearch();
  return wizard::RunApplication();
}
