// The one door in front of every window procedure of ours: no exception
// ever leaves a window procedure. On 32-bit MinGW the unwinder cannot pass
// through the system's code that called us, and an exception that tries
// ends the process. And how a procedure finds the object its window
// belongs to, without a global.
#pragma once

#include <windows.h>

#include <exception>

namespace win {

using MessageHandler = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// Where an exception that escaped a handler goes, with the window whose
// procedure it escaped from: the application shows it as its message box.
// Until one is set, escapes are swallowed.
using EscapeSink = void (*)(HWND window, const char* message) noexcept;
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
void* Attach(HWND window, UINT message, LPARAM lParam);
void* ObjectOf(HWND window);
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

// For a top-level window's procedure: the object passed as CreateWindowEx's
// last argument, kept in the window's user data from WM_NCCREATE on. Null
// for the few messages that come before it.
template <class T>
T* AttachedObject(HWND window, UINT message, LPARAM lParam) {
  return static_cast<T*>(detail::Attach(window, message, lParam));
}

// For a control's procedure: the object of the top-level window that
// holds it (null before that window has its object).
template <class T>
T* RootObject(HWND control) {
  return static_cast<T*>(detail::ObjectOf(GetAncestor(control, GA_ROOT)));
}

// Replaces a control's procedure with ours, keeping the one it had in its
// user data, where SubclassedFrom finds it; Unsubclass puts it back.
void Subclass(HWND control, WNDPROC procedure);
WNDPROC SubclassedFrom(HWND control);
void Unsubclass(HWND control);

}  // namespace win
