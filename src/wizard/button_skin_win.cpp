// The button skin: the two buttons' own window procedures replaced by ours,
// which hand every message on and then, after four kinds of message, paint
// the face in the wizard's colour and the caption in a font of our own.
#include <string>

#include "win/text.h"
#include "win/window_proc.h"
#include "wizard/form.h"
#include "wizard/texts.h"

namespace wizard {
namespace {

// The buttons' own font height in pixels; the skin derives its point size
// from it as the buttons' font would report it.
constexpr int kButtonFontHeight = -11;

void SkinAfter(HWND button, UINT message) {
  switch (message) {
    case WM_SETFOCUS:
    case WM_PAINT:
    case WM_LBUTTONUP:
      FormMain->PaintBitBtn(button, BtnColor, 0);
      break;
    case WM_LBUTTONDOWN:
      FormMain->PaintBitBtn(button, BtnColor, 1);
      break;
    default:
      break;
  }
}

}  // namespace

void TFormMain::SetNN() {
  win::Subclass(Next, win::GuardedProc<NextWndProc>);
  OldNextProc = win::SubclassedFrom(Next);
  win::Subclass(Cancel, win::GuardedProc<CancelWndProc>);
  OldCancelProc = win::SubclassedFrom(Cancel);
}

void TFormMain::FreeNN() {
  win::Unsubclass(Next);
  win::Unsubclass(Cancel);
}

// Paints over what the button itself drew: the face inside a 3-pixel
// margin and the caption, a new brush and font each time. d is 1 for the
// pressed look, which moves the text one pixel down and right.
void TFormMain::PaintBitBtn(HWND button, COLORREF color, int d) {
  RECT wr{};
  GetWindowRect(button, &wr);
  const int width = wr.right - wr.left;
  const int height = wr.bottom - wr.top;
  const std::string caption = win::WindowText(button);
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
  RECT text{3 * d + 3, d + (height - s - 6) / 2, width - d - 6, height - d - 6};
  win::GdiObject<HFONT> font(MakeFont(s, weight, RUSSIAN_CHARSET));
  win::Selection fontSelection(dc.get(), font.get());
  SetBkMode(dc.get(), TRANSPARENT);
  DrawTextA(dc.get(), caption.c_str(), static_cast<int>(caption.size()), &text, DT_CENTER);
}

// The click handler runs inside the saved procedure when the mouse button
// is released; the form's own procedure catches what it throws.
LRESULT NextWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = CallWindowProcA(FormMain->OldNextProc, window, message, wParam, lParam);
  SkinAfter(FormMain->Next, message);
  return result;
}

LRESULT CancelWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = CallWindowProcA(FormMain->OldCancelProc, window, message, wParam, lParam);
  SkinAfter(FormMain->Cancel, message);
  return result;
}

}  // namespace wizard
