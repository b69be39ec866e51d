#include "win/window_proc.h"

namespace win {
namespace {

EscapeSink gSink = nullptr;

}  // namespace

namespace detail {

MessageHook messageHook = nullptr;

void CallHook(HWND window, UINT message) {
  char cls[64] = {};
  GetClassNameA(window, cls, sizeof cls);
  messageHook(cls, message);
}

// A paint that failed is taken as done, or the system would ask for it
// again at once, and again inside the message box's own loop.
void Escaped(HWND window, UINT message, const char* what) noexcept {
  if (message == WM_PAINT) ValidateRect(window, nullptr);
  if (gSink) gSink(what);
}

}  // namespace detail

void SetEscapeSink(EscapeSink sink) { gSink = sink; }

void SetMessageHook(MessageHook hook) { detail::messageHook = hook; }

// SetWindowLongPtrA is SetWindowLongA on 32-bit Windows: the procedure's
// address goes through a LONG there, which holds it whole.
WNDPROC Subclass(HWND window, WNDPROC procedure) {
  return reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
}

}  // namespace win
