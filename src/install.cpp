// The installer's entry point: make DLL loading safe, then run the wizard.
#include "wizard/application.h"

int main() {
  wizard::RestrictDllSearch();
  return wizard::RunApplication();
}
