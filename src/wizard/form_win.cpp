// The form: its window class and procedure, its creation, its handlers,
// the window operations, and the run of its event loop.
#include <exception>
#include <string>

#include "win/message_box.h"
#include "win/process.h"
#include "win/text.h"
#include "win/window_proc.h"
#include "wizard/app_text.h"
#include "wizard/form.h"
#include "wizard/main_form.h"
#include "wizard/texts.h"

namespace wizard {

TFormMain* FormMain = nullptr;

HFONT MakeFont(int height, int weight, BYTE charset) {
  return CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, charset, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                     "MS Sans Serif");
}

namespace {

HINSTANCE Instance() { return win::ThisModule(); }

void RegisterClasses() {
  const struct {
    const char* name;
    WNDPROC proc;
    bool icon;
  } classes[] = {
      {kFormClass, win::GuardedProc<FormWndProc>, true},
      {kPanelClass, win::GuardedProc<PanelWndProc>, false},
      {kLabelClass, win::GuardedProc<MessWndProc>, false},
      {kGaugeClass, win::GuardedProc<GaugeWndProc>, false},
      {kBevelClass, win::GuardedProc<BevelWndProc>, false},
      {kImageClass, win::GuardedProc<ImageWndProc>, false},
  };
  for (const auto& c : classes) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = c.proc;
    wc.hInstance = Instance();
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = c.name;
    if (c.icon) {
      wc.hIcon = static_cast<HICON>(
          LoadImageA(Instance(), "MAINICON", IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));
      wc.hIconSm = static_cast<HICON>(
          LoadImageA(Instance(), "MAINICON", IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    }
    RegisterClassExA(&wc);
  }
}

LRESULT OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    HWND control = reinterpret_cast<HWND>(lParam);
    if (control && control == FormMain->Next) {
      FormMain->NextClick();
    } else if (control && control == FormMain->Cancel) {
      FormMain->CancelClick();
    }
  }
  return 0;
}

// What escaped a window procedure goes where the class library's default
// handler would show it.
void ShowEscaped(HWND, const char* message) noexcept {
  if (!FormMain) return;
  try {
    FormMain->ShowException(message);
  } catch (...) {
  }
}

}  // namespace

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
  sidePicture.Reset(static_cast<HBITMAP>(
      LoadImageA(Instance(), "SIDEPICTURE", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  CreateControls();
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
  if (showingException_) return;
  showingException_ = true;
  HWND owner = Form && IsWindowVisible(Form) ? Form : nullptr;
  win::ErrorBox(owner, WithFullStop(message), title_);
  showingException_ = false;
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

// Posted, not destroyed here: the window goes when the click is done.
void TFormMain::CancelClick() { PostMessageA(Form, WM_CLOSE, 0, 0); }

void TFormMain::FormDestroy() { FreeNN(); }

// --- window operations ---------------------------------------------------------

void TFormMain::SetMessText(const std::string& text) {
  SetWindowTextA(Mess, text.c_str());
  InvalidateRect(Mess, nullptr, FALSE);
}

std::string TFormMain::EditDSTText() { return win::WindowText(EditDST); }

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

// --- the form's procedure ------------------------------------------------------

LRESULT FormWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!FormMain) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_COMMAND:
      return OnCommand(wParam, lParam);
    case WM_ERASEBKGND:
      return FormMain->EraseBackground(window, reinterpret_cast<HDC>(wParam));
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return FormMain->ControlColor(window, reinterpret_cast<HDC>(wParam));
    case WM_DESTROY:
      FormMain->FormDestroy();
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

void RunMainForm(script::InstallState& state, const FlowActions& actions,
                 const std::string& title) {
  TFormMain form(state, actions, title);
  FormMain = &form;
  win::SetEscapeSink(ShowEscaped);
  form.Create();
  if (form.Form) {
    // An error of the creation handler is shown, the rest of it skipped,
    // and the window still comes up.
    try {
      form.FormCreate();
    } catch (const std::exception& e) {
      form.ShowException(e.what());
    } catch (...) {
      form.ShowException("Unknown error");
    }
    form.Show();
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
      // Tab moves the focus through the controls as in a dialog.
      if (IsWindow(form.Form) && IsDialogMessageA(form.Form, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  win::SetEscapeSink(nullptr);
  FormMain = nullptr;
}

}  // namespace wizard
