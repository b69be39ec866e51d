// Functions of the system that not every Windows the installer runs on
// has, found at run time, as SumatraPDF's dynamic-call list does: the
// whole table is filled on first use, and an entry stays null where the
// system lacks the function. Adding one is one line of the list.
#pragma once

#include <windows.h>

namespace win {

//   X(module, function, result type, (parameter types))
#define WIN_DYNAMIC_CALLS(X) \
  X(L"kernel32.dll", SetDefaultDllDirectories, BOOL, (DWORD))

struct DynamicCalls {
#define WIN_DYNAMIC_CALL_ENTRY(module, function, result, parameters) \
  result(WINAPI* function) parameters = nullptr;
  WIN_DYNAMIC_CALLS(WIN_DYNAMIC_CALL_ENTRY)
#undef WIN_DYNAMIC_CALL_ENTRY
};

const DynamicCalls& Dynamic();

}  // namespace win
