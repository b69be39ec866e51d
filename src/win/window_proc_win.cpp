#include "win/window_proc.h"

#include "win/text.h"

namespace win {
namespace {

EscapeSink gSink = nullptr;

// SetWindowLongPtrW is SetWindowLongW on 32-bit Windows: a pointer goes
// through a LONG there, which holds it whole.
LONG_PTR UserData(HWND window) { return GetWindowLongPtrW(window, GWLP_USERDATA); }
void SetUserData(HWND window, LONG_PTR value) { SetWindowLongPtrW(window, GWLP_USERDATA, value); }

}  // namespace

namespace detail {

MessageHook messageHook = nullptr;

void CallHook(HWND window, UINT message) {
  wchar_t cls[64] = {};
  GetClassNameW(window, cls, sizeof cls / sizeof *cls);
  messageHook(Utf8(cls).c_str(), message);
}

// A paint that failed is taken as done, or the system would ask for it
// again at once, and again inside the message box's own loop.
void Escaped(HWND window, UINT message, const char* what) noexcept {
  if (message == WM_PAINT) ValidateRect(window, nullptr);
  if (gSink) gSink(window, what);
}

void* Attach(HWND window, UINT message, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetUserData(window, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  return ObjectOf(window);
}

void* ObjectOf(HWND window) {
  return window ? reinterpret_cast<void*>(UserData(window)) : nullptr;
}

}  // namespace detail

void SetEscapeSink(EscapeSink sink) { gSink = sink; }

void SetMessageHook(MessageHook hook) { detail::messageHook = hook; }

// The saved procedure is in place before ours can be called.
void Subclass(HWND control, WNDPROC procedure) {
  SetUserData(control, GetWindowLongPtrW(control, GWLP_WNDPROC));
  SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
}

WNDPROC SubclassedFrom(HWND control) { return reinterpret_cast<WNDPROC>(UserData(control)); }

void Unsubclass(HWND control) {
  const LONG_PTR old = UserData(control);
  if (!old) return;
  SetWindowLongPtrW(control, GWLP_WNDPROC, old);
  SetUserData(control, 0);
}

}  // namespace win
