// The uninstaller's entry point: make DLL loading safe, then run the
// uninstaller, which the installer writes beside the files it installs.
#include "wizard/application.h"

int main() {
  wizard::RestrictDllSearch();
  return wizard::RunUninstallerApplication();
}
