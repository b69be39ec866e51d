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

// Looked up on first use. Not through a function's static with a dynamic
// initializer: its thread-safe guard would link the threads library (some
// 30 KB) into an installer whose work all runs on its one thread. Both
// statics below start as constants and need no guard.
const DynamicCalls& Dynamic() {
  static DynamicCalls calls;
  static bool loaded = false;
  if (!loaded) {
    calls = Load();
    loaded = true;
  }
  return calls;
}

}  // namespace win
