// The button skin: the two buttons' own window procedures stay, with ours
// in front of them, which hands every message on and then, after four
// kinds of message, paints the face in the wizard's colour and the caption
// in a font of our own.
#include <string>

#include "win/text.h"
#include "win/window_proc.h"
#include "wizard/texts.h"
#include "wizard/wizard_window.h"

namespace wizard {
namespace {

// The buttons' own font height in pixels; the skin derives its point size
// from it as the buttons' font would report it.
constexpr int kButtonFontHeight = -11;

// Paints over what the button itself drew: the face inside a 3-pixel
// margin and the caption, a new brush and font each time. Pressed, the
// caption moves one pixel down and right.
void PaintButtonFace(HWND button, COLORREF color, bool pressed) {
  RECT wr{};
  GetWindowRect(button, &wr);
  const int width = wr.right - wr.left;
  const int height = wr.bottom - wr.top;
  const std::string caption = win::Text(button);
  int dpi = 96;
  {
    win::WindowDC screen(nullptr);
    if (screen.get()) dpi = GetDeviceCaps(screen.get(), LOGPIXELSY);
  }
  // The point size as the button's font reports it.
  const int s = -MulDiv(kButtonFontHeight, 72, dpi);
  const int weight =
      caption == kNextCaption || caption == kCloseCaption ? FW_BOLD : FW_NORMAL;

  win::WindowDC dc(button);
  if (!dc.get()) return;
  win::GdiObject<HBRUSH> brush(CreateSolidBrush(color));
  win::Selection brushSelection(dc.get(), brush.get());
  PatBlt(dc.get(), 3, 3, width - 6, height - 6, PATCOPY);
  const int d = pressed ? 1 : 0;
  RECT text{3 * d + 3, d + (height - s - 6) / 2, width - d - 6, height - d - 6};
  win::GdiObject<HFONT> font(MakeFont(s, weight, RUSSIAN_CHARSET));
  win::Selection fontSelection(dc.get(), font.get());
  SetBkMode(dc.get(), TRANSPARENT);
  const win::Wide wide(caption);
  DrawTextW(dc.get(), wide, wide.size(), &text, DT_CENTER);
}

}  // namespace

void SkinButton(HWND button) { win::Subclass(button, win::GuardedProc<SkinnedButtonProc>); }

void UnskinButton(HWND button) { win::Unsubclass(button); }

// The click handler runs inside the saved procedure when the mouse button
// is released; the form's own procedure catches what it throws.
LRESULT SkinnedButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  const WNDPROC own = win::SubclassedFrom(button);
  const LRESULT result = own ? CallWindowProcW(own, button, message, wParam, lParam)
                             : DefWindowProcW(button, message, wParam, lParam);
  switch (message) {
    case WM_SETFOCUS:
    case WM_PAINT:
    case WM_LBUTTONUP:
      PaintButtonFace(button, kButtonColor, false);
      break;
    case WM_LBUTTONDOWN:
      PaintButtonFace(button, kButtonColor, true);
      break;
    default:
      break;
  }
  return result;
}

}  // namespace wizard
