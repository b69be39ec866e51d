#include "win/dynamic_calls.h"

namespace win {
namespace {

// Only modules that every process has loaded already: looking them up
// loads nothing, so no search order is involved.
DynamicCalls Load() {
  DynamicCalls calls;
#define WIN_DYNAMIC_CALL_LOAD(module, function, result, parameters)  \
  if (HMODULE m = GetModuleHandleW(module)) {                          \
    calls.function = reinterpret_cast<decltype(calls.function)>(       \
        reinterpret_cast<void*>(GetProcAddress(m, #function)));        \
  }
  WIN_DYNAMIC_CALLS(WIN_DYNAMIC_CALL_LOAD)
#undef WIN_DYNAMIC_CALL_LOAD
  return calls;
}

}  // namespace

const DynamicCalls& Dynamic() {
  static const DynamicCalls calls = Load();
  return calls;
}

}  // namespace win
