// The controls that we draw ourselves: the panels, the message area, the
// gauge, the bevel and the side picture, and the colours behind the
// system's controls that stand on the window and the panels.
#include <optional>
#include <string>

#include "win/text.h"
#include "win/window_proc.h"
#include "wizard/wizard_window.h"

namespace wizard {
namespace {

// The paint of a whole control, through an off-screen bitmap when double
// buffering is on, so the message area and the gauge never show half-drawn.
class BufferedPaint {
 public:
  BufferedPaint(HWND window, bool buffered) : paint_(window) {
    GetClientRect(window, &area_);
    if (!buffered) return;
    memory_.emplace(paint_.get());
    bitmap_.Reset(CreateCompatibleBitmap(paint_.get(), area_.right, area_.bottom));
    if (memory_->get() && bitmap_.get()) select_.emplace(memory_->get(), bitmap_.get());
  }
  ~BufferedPaint() {
    if (select_) BitBlt(paint_.get(), 0, 0, area_.right, area_.bottom, memory_->get(), 0, 0, SRCCOPY);
  }
  BufferedPaint(const BufferedPaint&) = delete;
  BufferedPaint& operator=(const BufferedPaint&) = delete;
  HDC get() const { return select_ ? memory_->get() : paint_.get(); }
  const RECT& area() const { return area_; }

 private:
  win::PaintScope paint_;
  RECT area_{};
  std::optional<win::MemoryDC> memory_;
  win::GdiObject<HBITMAP> bitmap_;
  std::optional<win::Selection> select_;
};

}  // namespace

// Each painted control paints itself through the window's object, never
// erases (the paint covers everything), and the message area lets the
// mouse through to the window beneath it, as a label does.
template <void (WizardWindow::*Paint)(), bool MouseThrough>
LRESULT WizardWindow::PaintedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WizardWindow* self = win::RootObject<WizardWindow>(window);
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      (self->*Paint)();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_NCHITTEST:
      if (MouseThrough) return HTTRANSPARENT;
      return DefWindowProcW(window, message, wParam, lParam);
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

LRESULT WizardWindow::MessageProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return PaintedProc<&WizardWindow::PaintMessage, true>(w, m, wp, lp);
}

// The gauge answers as a progress bar does (PBM_GETPOS, PBM_GETRANGE
// without its structure), so that tools reading the window, the
// end-to-end tests among them, learn how far the copy is.
LRESULT WizardWindow::GaugeProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  constexpr UINT kGetRange = WM_USER + 7;     // PBM_GETRANGE
  constexpr UINT kGetPosition = WM_USER + 8;  // PBM_GETPOS
  if (m == kGetRange || m == kGetPosition) {
    WizardWindow* self = win::RootObject<WizardWindow>(w);
    if (!self) return 0;
    if (m == kGetPosition) return self->gaugePosition_;
    return wp ? 0 : self->gaugeMax_;
  }
  return PaintedProc<&WizardWindow::PaintGauge, false>(w, m, wp, lp);
}
LRESULT WizardWindow::SeparatorProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return PaintedProc<&WizardWindow::PaintSeparator, false>(w, m, wp, lp);
}
LRESULT WizardWindow::PictureProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return PaintedProc<&WizardWindow::PaintPicture, false>(w, m, wp, lp);
}

LRESULT WizardWindow::PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WizardWindow* self = win::RootObject<WizardWindow>(window);
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      self->PaintPanel(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return self->ControlColor(window, reinterpret_cast<HDC>(wParam));
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

LRESULT WizardWindow::EraseBackground(HWND window, HDC dc) {
  RECT rc{};
  GetClientRect(window, &rc);
  FillRect(dc, &rc, BrushBehind(window));
  return 1;
}

// The system's labels and check boxes show the colour of their parent.
LRESULT WizardWindow::ControlColor(HWND parent, HDC dc) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, parent == form_ ? kFormColor : kPanelColor);
  return reinterpret_cast<LRESULT>(BrushBehind(parent));
}

void WizardWindow::PaintPanel(HWND panel) {
  win::PaintScope paint(panel);
  RECT rc{};
  GetClientRect(panel, &rc);
  if (panel == pictureFrame_) {
    FillRect(paint.get(), &rc, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(paint.get(), &rc, BDR_RAISEDINNER, BF_RECT);
  } else {
    FillRect(paint.get(), &rc, panelBrush_.get());
    // Outer bevel lowered, inner raised: one pixel each.
    DrawEdge(paint.get(), &rc, BDR_SUNKENOUTER, BF_RECT);
    InflateRect(&rc, -1, -1);
    DrawEdge(paint.get(), &rc, BDR_RAISEDINNER, BF_RECT);
  }
}

void WizardWindow::PaintMessage() {
  BufferedPaint buffer(message_, doubleBuffered_);
  HDC dc = buffer.get();
  const RECT& area = buffer.area();
  FillRect(dc, &area, formBrush_.get());
  const win::Wide text(win::Text(message_));
  if (text.size() == 0) return;
  win::Selection font(dc, messageFont_.get());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  // Lines break only at the text's own line breaks; "&" underlines the
  // next character. The block is centred as a whole, then drawn from the
  // left, and the window clips what does not fit.
  const UINT format = DT_LEFT | DT_EXPANDTABS;
  RECT block = area;
  DrawTextW(dc, text, text.size(), &block, format | DT_CALCRECT);
  RECT place = area;
  place.top = (area.bottom - (block.bottom - block.top)) / 2;
  place.bottom = place.top + (block.bottom - block.top);
  DrawTextW(dc, text, text.size(), &place, format);
}

void WizardWindow::PaintGauge() {
  BufferedPaint buffer(gauge_, doubleBuffered_);
  HDC dc = buffer.get();
  RECT rc = buffer.area();
  FrameRect(dc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
  InflateRect(&rc, -1, -1);
  win::GdiObject<HBRUSH> back(CreateSolidBrush(kGaugeBackColor));
  FillRect(dc, &rc, back.get());
  if (gaugeMax_ > 0 && gaugePosition_ > 0) {
    RECT bar = rc;
    bar.right = rc.left + MulDiv(rc.right - rc.left, gaugePosition_, gaugeMax_);
    win::GdiObject<HBRUSH> fill(CreateSolidBrush(kGaugeBarColor));
    FillRect(dc, &bar, fill.get());
  }
}

void WizardWindow::PaintSeparator() {
  win::PaintScope paint(separator_);
  RECT rc{};
  GetClientRect(separator_, &rc);
  FillRect(paint.get(), &rc, panelBrush_.get());
  // A lowered box two pixels high: shadow above, highlight below, which
  // reads as an etched line.
  DrawEdge(paint.get(), &rc, BDR_SUNKENOUTER, BF_RECT);
}

void WizardWindow::PaintPicture() {
  win::PaintScope paint(picture_);
  RECT rc{};
  GetClientRect(picture_, &rc);
  if (!sidePicture_.get()) {
    FillRect(paint.get(), &rc, GetSysColorBrush(COLOR_BTNFACE));
    return;
  }
  win::MemoryDC memory(paint.get());
  if (!memory.get()) return;
  win::Selection picture(memory.get(), sidePicture_.get());
  BitBlt(paint.get(), 0, 0, rc.right, rc.bottom, memory.get(), 0, 0, SRCCOPY);
}

}  // namespace wizard
