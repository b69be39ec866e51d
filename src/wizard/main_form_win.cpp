// The wizard window on the raw Win32 ANSI API: one struct owns every
// control, the window procedures are short switches that hand each message
// to a named function, and no exception leaves a window procedure.
#include <windows.h>

#include <exception>
#include <string>

#include "wizard/app_text.h"
#include "wizard/control_ids.h"
#include "wizard/main_form.h"
#include "wizard/texts.h"
#include "wizard/window_ops.h"

namespace wizard {
namespace {

// Colours of the window, its panels, the gauge and the buttons' face.
constexpr COLORREF kFormColor = RGB(247, 238, 251);
constexpr COLORREF kPanelColor = RGB(207, 225, 239);
constexpr COLORREF kGaugeBackColor = RGB(250, 250, 192);
constexpr COLORREF kGaugeBarColor = RGB(182, 64, 238);
constexpr COLORREF BtnColor = RGB(170, 192, 221);

constexpr int kClientWidth = 632;
constexpr int kClientHeight = 303;
// The buttons' own font height in pixels; the skin derives its point size
// from it as the buttons' font would report it.
constexpr int kButtonFontHeight = -11;
constexpr char kFaceName[] = "MS Sans Serif";

constexpr char kFormClass[] = "TFormMain";
constexpr char kPanelClass[] = "TPanel";
constexpr char kLabelClass[] = "TLabel";
constexpr char kGaugeClass[] = "TGauge";
constexpr char kBevelClass[] = "TBevel";
constexpr char kImageClass[] = "TImage";

// --- owners of GDI objects and device contexts -----------------------------

template <typename T>
class GdiObject {
 public:
  explicit GdiObject(T handle = nullptr) : handle_(handle) {}
  ~GdiObject() { Reset(); }
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  void Reset(T handle = nullptr) {
    if (handle_) DeleteObject(handle_);
    handle_ = handle;
  }
  T get() const { return handle_; }

 private:
  T handle_;
};

class WindowDC {
 public:
  explicit WindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~WindowDC() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

class Selection {
 public:
  Selection(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
  ~Selection() {
    if (old_) SelectObject(dc_, old_);
  }
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

class PaintScope {
 public:
  explicit PaintScope(HWND window) : window_(window) { dc_ = BeginPaint(window, &ps_); }
  ~PaintScope() { EndPaint(window_, &ps_); }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  PAINTSTRUCT ps_{};
  HDC dc_;
};

// Paints through an off-screen bitmap when double buffering is on, so the
// message area and the gauge never show half-drawn.
class BufferedPaint {
 public:
  BufferedPaint(HDC target, int width, int height, bool buffered)
      : target_(target), width_(width), height_(height) {
    if (buffered) {
      memory_ = CreateCompatibleDC(target);
      bitmap_.Reset(CreateCompatibleBitmap(target, width, height));
      if (memory_ && bitmap_.get()) {
        old_ = SelectObject(memory_, bitmap_.get());
        return;
      }
    }
    Discard();
  }
  ~BufferedPaint() {
    if (memory_) {
      BitBlt(target_, 0, 0, width_, height_, memory_, 0, 0, SRCCOPY);
      SelectObject(memory_, old_);
      DeleteDC(memory_);
    }
  }
  BufferedPaint(const BufferedPaint&) = delete;
  BufferedPaint& operator=(const BufferedPaint&) = delete;
  HDC get() const { return memory_ ? memory_ : target_; }

 private:
  void Discard() {
    if (memory_) DeleteDC(memory_);
    memory_ = nullptr;
  }
  HDC target_;
  int width_, height_;
  HDC memory_ = nullptr;
  GdiObject<HBITMAP> bitmap_;
  HGDIOBJ old_ = nullptr;
};

HFONT MakeFont(int height, int weight, BYTE charset) {
  return CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, charset, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, kFaceName);
}

std::string WindowText(HWND window) {
  int length = GetWindowTextLengthA(window);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  int got = GetWindowTextA(window, text.data(), length + 1);
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

SIZE ClientSize(HWND window) {
  RECT rc{};
  GetClientRect(window, &rc);
  return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

LRESULT FormWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT PanelWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT NextWndProc(HWND, UINT, WPARAM, LPARAM);
class TFormMain;
template <void (TFormMain::*Paint)(), bool MouseThrough = false>
LRESULT PaintedWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CancelWndProc(HWND, UINT, WPARAM, LPARAM);

using MessageHandler = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
template <MessageHandler Handle>
LRESULT CALLBACK GuardedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

// --- the window --------------------------------------------------------------

class TFormMain final : public WindowOps {
 public:
  TFormMain(script::InstallState& state, const FlowActions& actions, const std::string& title)
      : state_(state), actions_(actions), title_(title) {}

  HWND Form = nullptr;
  HWND Next = nullptr;
  HWND Cancel = nullptr;
  HWND Mess = nullptr;
  HWND PanelDST = nullptr;
  HWND Label1 = nullptr;
  HWND EditDST = nullptr;
  HWND GaugeST = nullptr;
  HWND CheckSC = nullptr;
  HWND Bevel1 = nullptr;
  HWND PanelSTA = nullptr;
  HWND CheckSTA = nullptr;
  HWND Panel1 = nullptr;
  HWND Image1 = nullptr;

  WNDPROC OldNextProc = nullptr;
  WNDPROC OldCancelProc = nullptr;

  GdiObject<HBRUSH> formBrush{CreateSolidBrush(kFormColor)};
  GdiObject<HBRUSH> panelBrush{CreateSolidBrush(kPanelColor)};
  GdiObject<HFONT> formFont{MakeFont(-11, FW_NORMAL, RUSSIAN_CHARSET)};
  GdiObject<HFONT> nextFont{MakeFont(-11, FW_BOLD, RUSSIAN_CHARSET)};
  GdiObject<HFONT> messFont{MakeFont(-13, FW_NORMAL, DEFAULT_CHARSET)};
  GdiObject<HFONT> editFont{MakeFont(-13, FW_NORMAL, RUSSIAN_CHARSET)};
  GdiObject<HBITMAP> sidePicture;

  bool doubleBuffered = false;
  int gaugePosition = 0;
  int gaugeMax = 100;

  void Create();
  void Show();
  void FormCreate();
  void NextClick();
  void CancelClick();
  void FormDestroy();
  void SetNN();
  void FreeNN();
  void PaintBitBtn(HWND button, COLORREF color, int d);

  // Runs a handler at the boundary where the class library would catch:
  // the error is shown and the event loop goes on, nothing is rolled back.
  template <typename F>
  void Guarded(F handler) {
    try {
      handler();
    } catch (const std::exception& e) {
      ShowException(e.what());
    } catch (...) {
      ShowException("Unknown error");
    }
  }
  void ShowException(const std::string& message);
  bool showingException = false;

  // WindowOps
  void SetMessText(const std::string& text) override;
  void ShowPanelDST(bool shown) override { ShowControl(PanelDST, shown); }
  void ShowPanelSTA(bool shown) override { ShowControl(PanelSTA, shown); }
  void ShowGauge(bool shown) override { ShowControl(GaugeST, shown); }
  void ShowNext(bool shown) override { ShowControl(Next, shown); }
  void SetEditDST(const std::string& text) override { SetWindowTextA(EditDST, text.c_str()); }
  std::string EditDSTText() override { return WindowText(EditDST); }
  void SetCheckSC(bool ticked) override { SetCheck(CheckSC, ticked); }
  void EnableCheckSC(bool enabled) override { EnableWindow(CheckSC, enabled); }
  bool CheckSCTicked() override { return IsTicked(CheckSC); }
  void SetCheckSTA(bool ticked) override { SetCheck(CheckSTA, ticked); }
  bool CheckSTATicked() override { return IsTicked(CheckSTA); }
  void DisableNext() override { EnableWindow(Next, FALSE); }
  void SetCancelCaption(const std::string& caption) override;
  void FocusCancel() override;
  void SetGaugePosition(int position) override;
  void SetGaugeMax(int maximum) override;
  void Repaint() override;
  void RepaintNextSkin() override { SendMessageA(Next, WM_PAINT, 0, 0); }
  void Close() override { PostMessageA(Form, WM_CLOSE, 0, 0); }

  // Painting of our own controls.
  void PaintPanel(HWND panel);
  void PaintMess();
  void PaintGauge();
  void PaintBevel();
  void PaintImage();
  HBRUSH BrushBehind(HWND parent) const {
    return parent == PanelDST || parent == PanelSTA ? panelBrush.get() : formBrush.get();
  }

 private:
  HWND Child(HWND parent, const char* cls, const char* text, DWORD style, int id, int left,
             int top, int width, int height, HFONT font, DWORD exStyle = 0);
  static void ShowControl(HWND control, bool shown) {
    ShowWindow(control, shown ? SW_SHOWNA : SW_HIDE);
  }
  static void SetCheck(HWND box, bool ticked) {
    SendMessageA(box, BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  static bool IsTicked(HWND box) { return SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

  script::InstallState& state_;
  const FlowActions& actions_;
  std::string title_;
  bool focusCancelWhenShown_ = false;
};

// The skin's window procedures find the window through this reference, not
// through the handle they are called with.
TFormMain* FormMain = nullptr;

HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

void RegisterClasses() {
  struct Entry {
    const char* name;
    WNDPROC proc;
    HBRUSH background;
  };
  const Entry entries[] = {
      {kFormClass, GuardedProc<FormWndProc>, nullptr},
      {kPanelClass, GuardedProc<PanelWndProc>, nullptr},
      {kLabelClass, GuardedProc<PaintedWndProc<&TFormMain::PaintMess, true>>, nullptr},
      {kGaugeClass, GuardedProc<PaintedWndProc<&TFormMain::PaintGauge>>, nullptr},
      {kBevelClass, GuardedProc<PaintedWndProc<&TFormMain::PaintBevel>>, nullptr},
      {kImageClass, GuardedProc<PaintedWndProc<&TFormMain::PaintImage>>, nullptr},
  };
  for (const Entry& e : entries) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = e.proc;
    wc.hInstance = Instance();
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = e.background;
    wc.lpszClassName = e.name;
    if (e.proc == GuardedProc<FormWndProc>) {
      wc.hIcon = static_cast<HICON>(
          LoadImageA(Instance(), "MAINICON", IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));
      wc.hIconSm = static_cast<HICON>(
          LoadImageA(Instance(), "MAINICON", IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    }
    RegisterClassExA(&wc);
  }
}

HWND TFormMain::Child(HWND parent, const char* cls, const char* text, DWORD style, int id,
                      int left, int top, int width, int height, HFONT font, DWORD exStyle) {
  HWND w = CreateWindowExA(exStyle, cls, text, WS_CHILD | style, left, top, width, height, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
  if (w && font) SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return w;
}

void TFormMain::Create() {
  RegisterClasses();
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  // The help button is part of the design's border icons; Windows does not
  // show it beside a minimize button.
  const DWORD exStyle = WS_EX_CONTEXTHELP | WS_EX_CONTROLPARENT;
  RECT rc{0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&rc, style, FALSE, exStyle);
  const int width = rc.right - rc.left;
  const int height = rc.bottom - rc.top;
  const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  Form = CreateWindowExA(exStyle, kFormClass, kFormCaption, style, left, top, width, height,
                         nullptr, nullptr, Instance(), nullptr);
  if (!Form) return;
  SendMessageA(Form, WM_SETFONT, reinterpret_cast<WPARAM>(formFont.get()), FALSE);

  // Created in tab order: Next, Cancel, PanelDST (EditDST, CheckSC),
  // PanelSTA (CheckSTA), Panel1.
  Next = Child(Form, "BUTTON", kNextCaption, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, kIdNext,
               438, 267, 91, 31, nextFont.get());
  Cancel = Child(Form, "BUTTON", kCancelCaption, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                 kIdCancel, 534, 267, 91, 31, formFont.get());
  Mess = Child(Form, kLabelClass, "", WS_VISIBLE, kIdMess, 120, 0, 505, 137, messFont.get());
  GaugeST = Child(Form, kGaugeClass, "", 0, kIdGaugeST, 120, 154, 505, 8, nullptr);

  // The panels take no focus themselves; Tab walks into their controls.
  const DWORD panelStyle = WS_CLIPCHILDREN;
  PanelDST = Child(Form, kPanelClass, "", panelStyle, kIdPanelDST, 120, 166, 505, 95, nullptr,
                   WS_EX_CONTROLPARENT);
  Label1 = Child(PanelDST, "STATIC", kLabel1Caption, WS_VISIBLE | SS_LEFTNOWORDWRAP, kIdLabel1,
                 20, 19, 132, 16, editFont.get());
  EditDST = Child(PanelDST, "EDIT", "", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, kIdEditDST, 160,
                  16, 329, 24, editFont.get(), WS_EX_CLIENTEDGE);
  CheckSC = Child(PanelDST, "BUTTON", kCheckSCCaption, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
                  kIdCheckSC, 16, 64, 249, 17, editFont.get());
  Bevel1 = Child(PanelDST, kBevelClass, "", WS_VISIBLE, kIdBevel1, 16, 53, 481, 2, nullptr);

  PanelSTA = Child(Form, kPanelClass, "", panelStyle, kIdPanelSTA, 120, 166, 505, 95, nullptr,
                   WS_EX_CONTROLPARENT);
  CheckSTA = Child(PanelSTA, "BUTTON", kCheckSTACaption, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
                   kIdCheckSTA, 16, 40, 361, 17, formFont.get());

  Panel1 = Child(Form, kPanelClass, "", WS_VISIBLE | WS_CLIPCHILDREN, kIdPanel1, 0, 0, 102, 302,
                 nullptr);
  sidePicture.Reset(static_cast<HBITMAP>(
      LoadImageA(Instance(), "SIDEPICTURE", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  Image1 = Child(Panel1, kImageClass, "", WS_VISIBLE, kIdImage1, 1, 1, 100, 300, nullptr);
}

void TFormMain::Show() {
  ShowWindow(Form, SW_SHOWNORMAL);
  UpdateWindow(Form);
  // The first control of the tab order that can take the focus gets it,
  // unless the page asked for Cancel.
  if (focusCancelWhenShown_ || !IsWindowVisible(Next) || !IsWindowEnabled(Next)) {
    SetFocus(Cancel);
  } else {
    SetFocus(Next);
  }
}

void TFormMain::ShowException(const std::string& message) {
  // The box runs a message loop of its own, in which the fault may strike
  // again (a paint that keeps failing): one box at a time.
  if (showingException) return;
  showingException = true;
  HWND owner = Form && IsWindowVisible(Form) ? Form : nullptr;
  MessageBoxA(owner, WithFullStop(message).c_str(), title_.c_str(), MB_OK | MB_ICONERROR);
  showingException = false;
}

// --- handlers ------------------------------------------------------------------

void TFormMain::FormCreate() {
  // Double buffering: our own painted controls go through an off-screen
  // bitmap from here on.
  doubleBuffered = true;
  SetNN();
  LoadScript(state_, *this, actions_);
}

void TFormMain::NextClick() { PerformPage(state_, *this, actions_); }

void TFormMain::CancelClick() { Close(); }

void TFormMain::FormDestroy() { FreeNN(); }

// --- window operations ---------------------------------------------------------

void TFormMain::SetMessText(const std::string& text) {
  SetWindowTextA(Mess, text.c_str());
  InvalidateRect(Mess, nullptr, FALSE);
}

void TFormMain::SetCancelCaption(const std::string& caption) {
  SetWindowTextA(Cancel, caption.c_str());
}

void TFormMain::FocusCancel() {
  // Before the window is shown a focus cannot be given; it is handed over
  // when the window appears.
  if (IsWindowVisible(Form)) {
    SetFocus(Cancel);
  } else {
    focusCancelWhenShown_ = true;
  }
}

void TFormMain::SetGaugePosition(int position) {
  gaugePosition = position < 0 ? 0 : (position > gaugeMax ? gaugeMax : position);
  InvalidateRect(GaugeST, nullptr, FALSE);
}

void TFormMain::SetGaugeMax(int maximum) {
  gaugeMax = maximum < 0 ? 0 : maximum;
  if (gaugePosition > gaugeMax) gaugePosition = gaugeMax;
  InvalidateRect(GaugeST, nullptr, FALSE);
}

void TFormMain::Repaint() {
  RedrawWindow(Form, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// --- painting ------------------------------------------------------------------

void TFormMain::PaintPanel(HWND panel) {
  PaintScope paint(panel);
  RECT rc{};
  GetClientRect(panel, &rc);
  if (panel == Panel1) {
    FillRect(paint.get(), &rc, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(paint.get(), &rc, BDR_RAISEDINNER, BF_RECT);
  } else {
    FillRect(paint.get(), &rc, panelBrush.get());
    // Outer bevel lowered, inner raised: one pixel each.
    DrawEdge(paint.get(), &rc, BDR_SUNKENOUTER, BF_RECT);
    InflateRect(&rc, -1, -1);
    DrawEdge(paint.get(), &rc, BDR_RAISEDINNER, BF_RECT);
  }
}

void TFormMain::PaintMess() {
  PaintScope paint(Mess);
  const SIZE size = ClientSize(Mess);
  BufferedPaint buffer(paint.get(), size.cx, size.cy, doubleBuffered);
  HDC dc = buffer.get();
  RECT area{0, 0, size.cx, size.cy};
  FillRect(dc, &area, formBrush.get());
  const std::string text = WindowText(Mess);
  if (text.empty()) return;
  Selection font(dc, messFont.get());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  // Lines break only at the text's own line breaks; "&" underlines the
  // next character. The block is centred as a whole, then drawn from the
  // left, and the window clips what does not fit.
  const UINT format = DT_LEFT | DT_EXPANDTABS;
  RECT block = area;
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &block, format | DT_CALCRECT);
  RECT place = area;
  place.top = (size.cy - (block.bottom - block.top)) / 2;
  place.bottom = place.top + (block.bottom - block.top);
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &place, format);
}

void TFormMain::PaintGauge() {
  PaintScope paint(GaugeST);
  const SIZE size = ClientSize(GaugeST);
  BufferedPaint buffer(paint.get(), size.cx, size.cy, doubleBuffered);
  HDC dc = buffer.get();
  RECT rc{0, 0, size.cx, size.cy};
  FrameRect(dc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
  InflateRect(&rc, -1, -1);
  GdiObject<HBRUSH> back(CreateSolidBrush(kGaugeBackColor));
  FillRect(dc, &rc, back.get());
  if (gaugeMax > 0 && gaugePosition > 0) {
    RECT bar = rc;
    bar.right = rc.left + MulDiv(rc.right - rc.left, gaugePosition, gaugeMax);
    GdiObject<HBRUSH> fill(CreateSolidBrush(kGaugeBarColor));
    FillRect(dc, &bar, fill.get());
  }
}

void TFormMain::PaintBevel() {
  PaintScope paint(Bevel1);
  RECT rc{};
  GetClientRect(Bevel1, &rc);
  FillRect(paint.get(), &rc, panelBrush.get());
  // A lowered box two pixels high: shadow above, highlight below, which
  // reads as an etched line.
  DrawEdge(paint.get(), &rc, BDR_SUNKENOUTER, BF_RECT);
}

void TFormMain::PaintImage() {
  PaintScope paint(Image1);
  const SIZE size = ClientSize(Image1);
  if (!sidePicture.get()) {
    RECT rc{0, 0, size.cx, size.cy};
    FillRect(paint.get(), &rc, GetSysColorBrush(COLOR_BTNFACE));
    return;
  }
  HDC memory = CreateCompatibleDC(paint.get());
  if (!memory) return;
  HGDIOBJ old = SelectObject(memory, sidePicture.get());
  BitBlt(paint.get(), 0, 0, size.cx, size.cy, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
}

// --- button skin ---------------------------------------------------------------

void TFormMain::SetNN() {
  OldNextProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(Next, GWLP_WNDPROC));
  SetWindowLongPtrA(Next, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GuardedProc<NextWndProc>));
  OldCancelProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(Cancel, GWLP_WNDPROC));
  SetWindowLongPtrA(Cancel, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GuardedProc<CancelWndProc>));
}

void TFormMain::FreeNN() {
  if (OldNextProc) SetWindowLongPtrA(Next, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OldNextProc));
  if (OldCancelProc) {
    SetWindowLongPtrA(Cancel, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OldCancelProc));
  }
}

// Paints over what the button itself drew: the face inside a 3-pixel
// margin and the caption, a new brush and font each time. d is 1 for the
// pressed look, which moves the text one pixel down and right.
void TFormMain::PaintBitBtn(HWND button, COLORREF color, int d) {
  RECT wr{};
  GetWindowRect(button, &wr);
  const int width = wr.right - wr.left;
  const int height = wr.bottom - wr.top;
  const std::string caption = WindowText(button);
  int dpi = 96;
  {
    WindowDC screen(nullptr);
    if (screen.get()) dpi = GetDeviceCaps(screen.get(), LOGPIXELSY);
  }
  // The point size as the button's font reports it.
  const int s = -MulDiv(kButtonFontHeight, 72, dpi);
  const int weight =
      caption == kNextCaption || caption == kCloseCaption ? FW_BOLD : FW_NORMAL;

  WindowDC dc(button);
  if (!dc.get()) return;
  GdiObject<HBRUSH> brush(CreateSolidBrush(color));
  Selection brushSelection(dc.get(), brush.get());
  PatBlt(dc.get(), 3, 3, width - 6, height - 6, PATCOPY);
  RECT text{3 * d + 3, d + (height - s - 6) / 2, width - d - 6, height - d - 6};
  GdiObject<HFONT> font(MakeFont(s, weight, RUSSIAN_CHARSET));
  Selection fontSelection(dc.get(), font.get());
  SetBkMode(dc.get(), TRANSPARENT);
  DrawTextA(dc.get(), caption.c_str(), static_cast<int>(caption.size()), &text, DT_CENTER);
}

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

LRESULT NextWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The click handler runs inside this call when the mouse button is
  // released; the form's procedure catches what it throws.
  LRESULT result = CallWindowProcA(FormMain->OldNextProc, window, message, wParam, lParam);
  SkinAfter(FormMain->Next, message);
  return result;
}

LRESULT CancelWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = CallWindowProcA(FormMain->OldCancelProc, window, message, wParam, lParam);
  SkinAfter(FormMain->Cancel, message);
  return result;
}

// --- window procedures -----------------------------------------------------------

LRESULT OnFormCommand(HWND window, WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    HWND control = reinterpret_cast<HWND>(lParam);
    if (control && control == FormMain->Next) {
      FormMain->Guarded([] { FormMain->NextClick(); });
    } else if (control && control == FormMain->Cancel) {
      FormMain->Guarded([] { FormMain->CancelClick(); });
    }
  }
  return 0;
}

LRESULT OnEraseBackground(HWND window, HDC dc) {
  RECT rc{};
  GetClientRect(window, &rc);
  FillRect(dc, &rc, FormMain->BrushBehind(window));
  return 1;
}

LRESULT OnControlColor(HWND parent, HDC dc) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, parent == FormMain->Form ? kFormColor : kPanelColor);
  return reinterpret_cast<LRESULT>(FormMain->BrushBehind(parent));
}

LRESULT FormWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!FormMain) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_COMMAND:
      return OnFormCommand(window, wParam, lParam);
    case WM_ERASEBKGND:
      return OnEraseBackground(window, reinterpret_cast<HDC>(wParam));
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return OnControlColor(window, reinterpret_cast<HDC>(wParam));
    case WM_DESTROY:
      FormMain->FormDestroy();
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

LRESULT PanelWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!FormMain) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      FormMain->PaintPanel(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return OnControlColor(window, reinterpret_cast<HDC>(wParam));
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

// The controls that we paint ourselves: each paints itself through the
// form, never erases (the paint covers everything), and the message area
// lets the mouse through to the window beneath it, as a label does.
template <void (TFormMain::*Paint)(), bool MouseThrough>
LRESULT PaintedWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!FormMain) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      (FormMain->*Paint)();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_NCHITTEST:
      if (MouseThrough) return HTTRANSPARENT;
      return DefWindowProcA(window, message, wParam, lParam);
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

MessageHook gMessageHook = nullptr;

// Every window procedure of ours is one of the handlers above behind this
// door. An exception must never unwind into the system's code that called
// us: on 32-bit MinGW the unwinder cannot pass through it and the process
// ends. What escapes a handler is shown as the message box of the event
// loop, and the window goes on; a paint that failed is taken as done, or
// the system would ask for it again at once.
template <MessageHandler Handle>
LRESULT CALLBACK GuardedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  const char* what = "Unknown error";
  std::string text;
  try {
    if (gMessageHook) {
      char cls[64] = {};
      GetClassNameA(window, cls, sizeof cls);
      gMessageHook(cls, message);
    }
    return Handle(window, message, wParam, lParam);
  } catch (const std::exception& e) {
    try {
      text = e.what();
      what = text.c_str();
    } catch (...) {
    }
  } catch (...) {
  }
  if (message == WM_PAINT) ValidateRect(window, nullptr);
  if (FormMain) {
    try {
      FormMain->ShowException(what);
    } catch (...) {
    }
  }
  return 0;
}

}  // namespace

void SetMessageHook(MessageHook hook) { gMessageHook = hook; }

void RunMainForm(script::InstallState& state, const FlowActions& actions,
                 const std::string& title) {
  TFormMain form(state, actions, title);
  FormMain = &form;
  form.Create();
  if (!form.Form) {
    FormMain = nullptr;
    return;
  }
  form.Guarded([&form] { form.FormCreate(); });
  form.Show();
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    // Tab moves the focus through the controls as in a dialog.
    if (IsWindow(form.Form) && IsDialogMessageA(form.Form, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  FormMain = nullptr;
}

}  // namespace wizard
