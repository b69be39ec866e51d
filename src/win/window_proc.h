// The one door in front of every window procedure of ours (7-Zip's way):
// no exception ever leaves a window procedure. On 32-bit MinGW the
// unwinder cannot pass through the system's code that called us, and an
// exception that tries ends the process.
#pragma once

#include <windows.h>

#include <exception>

namespace win {

using MessageHandler = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// Where an exception that escaped a handler goes: the application shows it
// as its message box. Until one is set, escapes are swallowed.
using EscapeSink = void (*)(const char* message) noexcept;
void SetEscapeSink(EscapeSink sink);

// For tests: called with the window's class name and the message number
// before any message reaches a handler, so that a test can make each
// window procedure throw. Null (the default): nothing is called.
using MessageHook = void (*)(const char* windowClass, unsigned message);
void SetMessageHook(MessageHook hook);

namespace detail {
extern MessageHook messageHook;
void CallHook(HWND window, UINT message);
void Escaped(HWND window, UINT message, const char* what) noexcept;
}  // namespace detail

// The window procedure for Handle: Handle's result, or 0 when it threw.
template <MessageHandler Handle>
LRESULT CALLBACK GuardedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  try {
    if (detail::messageHook) detail::CallHook(window, message);
    return Handle(window, message, wParam, lParam);
  } catch (const std::exception& e) {
    detail::Escaped(window, message, e.what());
  } catch (...) {
    detail::Escaped(window, message, "Unknown error");
  }
  return 0;
}

// Replaces a window's procedure and returns the one it had.
WNDPROC Subclass(HWND window, WNDPROC procedure);

}  // namespace win
