// The window: its classes and procedure, its creation, its handlers, the
// window operations, and the run of its event loop.
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "win/message_box.h"
#include "win/process.h"
#include "win/resource.h"
#include "win/text.h"
#include "win/window_proc.h"
#include "wizard/message_box_text.h"
#include "wizard/run_window.h"
#include "wizard/side_picture.h"
#include "wizard/texts.h"
#include "wizard/wizard_window.h"

namespace wizard {

HFONT MakeFont(int height, int weight, BYTE charset) {
  return CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, charset, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                     L"MS Sans Serif");
}

namespace {

// The side picture is carried packed (90 KB drawn, a fraction stored) and
// unpacked here into the same kind of bitmap LoadImage made of it when it
// was stored raw: a DIB section of its own 24-bit rows, so every pixel
// reaches the screen as before. Without it the picture's place is left
// plain, as before when the resource was missing.
HBITMAP LoadSidePicture() {
  const std::optional<win::ResourceBytes> packed =
      win::FindOwnResource(kSidePictureType, kSidePictureName);
  if (!packed) return nullptr;
  const std::optional<UnpackedPicture> picture = UnpackSidePicture(packed->data, packed->size);
  if (!picture) return nullptr;
  static_assert(sizeof(BITMAPINFOHEADER) == UnpackedPicture::kHeaderSize);
  BITMAPINFO info{};
  std::memcpy(&info.bmiHeader, picture->dib.data(), sizeof info.bmiHeader);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return nullptr;
  std::memcpy(bits, picture->dib.data() + UnpackedPicture::kHeaderSize,
              picture->dib.size() - UnpackedPicture::kHeaderSize);
  return bitmap;
}

}  // namespace

void WizardWindow::RegisterClasses() {
  const struct {
    const wchar_t* name;
    WNDPROC proc;
    bool icon;
  } classes[] = {
      {kFormClass, win::GuardedProc<FormProc>, true},
      {kPanelClass, win::GuardedProc<PanelProc>, false},
      {kLabelClass, win::GuardedProc<MessageProc>, false},
      {kGaugeClass, win::GuardedProc<GaugeProc>, false},
      {kBevelClass, win::GuardedProc<SeparatorProc>, false},
      {kImageClass, win::GuardedProc<PictureProc>, false},
  };
  const HINSTANCE module = win::ThisModule();
  for (const auto& c : classes) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = c.proc;
    wc.hInstance = module;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = c.name;
    if (c.icon) {
      wc.hIcon = static_cast<HICON>(
          LoadImageW(module, L"MAINICON", IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));
      wc.hIconSm = static_cast<HICON>(
          LoadImageW(module, L"MAINICON", IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    }
    // A class that is there already (a second window in one process, as
    // in the tests) serves as well.
    RegisterClassExW(&wc);
  }
}

// The window's object is CreateWindowEx's last argument (see
// win::AttachedObject), so every procedure finds it through its window.
bool WizardWindow::Create() {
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
  const char* caption = actions_.uninstall ? kUninstallFormCaption : kFormCaption;
  form_ = CreateWindowExW(exStyle, kFormClass, win::Wide(caption), style, left, top, width, height,
                          nullptr, nullptr, win::ThisModule(), this);
  if (!form_) return false;
  SendMessageW(form_, WM_SETFONT, reinterpret_cast<WPARAM>(formFont_.get()), FALSE);
  sidePicture_.Reset(LoadSidePicture());
  CreateControls();
  return true;
}

void WizardWindow::Show() {
  ShowWindow(form_, SW_SHOWNORMAL);
  UpdateWindow(form_);
  // The first control of the tab order that can take the focus gets it,
  // unless the page asked for Cancel.
  if (focusCancelWhenShown_ || !IsWindowVisible(next_) || !IsWindowEnabled(next_)) {
    SetFocus(cancel_);
  } else {
    SetFocus(next_);
  }
}

void WizardWindow::ShowError(const std::string& message) {
  if (showingError_) return;
  showingError_ = true;
  HWND owner = form_ && IsWindowVisible(form_) ? form_ : nullptr;
  win::ErrorBox(owner, WithFullStop(message), title_);
  showingError_ = false;
}

// The box is shown by the window the exception escaped from; a window that
// has lost its object (it is being destroyed) has no one to show it.
void WizardWindow::ShowEscaped(HWND window, const char* message) noexcept {
  WizardWindow* self = win::RootObject<WizardWindow>(window);
  if (!self) return;
  try {
    self->ShowError(message);
  } catch (...) {
    // The box itself failed (no memory for its text): nothing is left that
    // could tell the user, and the window goes on.
  }
}

// --- handlers ------------------------------------------------------------------

void WizardWindow::OnCreate() {
  // Double buffering: our own painted controls go through an off-screen
  // bitmap from here on.
  doubleBuffered_ = true;
  SkinButtons();
  LoadScript(state_, *this, actions_);
}

// A press that comes while the page's work runs (its turns handle the
// window's messages) would start the work a second time inside the first.
void WizardWindow::OnNext() {
  if (work_ != Work::None) return;
  PerformPage(state_, *this, actions_);
}

// Posted, not destroyed here: the window goes when the click is done.
void WizardWindow::OnCancel() { PostMessageW(form_, WM_CLOSE, 0, 0); }

// During the copy the user is asked first; a started program is the
// user's own to end, and the window closes once it has.
void WizardWindow::OnClose() {
  switch (work_) {
    case Work::None: DestroyWindow(form_); break;
    case Work::Copy: AskToStopCopy(); break;
    case Work::Program: closeAfterProgram_ = true; break;
  }
}

// One question at a time, and none once the answer is yes. The copy
// waits while the box is up: this runs inside one of its turns. Should
// the box fail (no memory for its texts), no other is tried until the
// next copy, which starts afresh (SetWork).
void WizardWindow::AskToStopCopy() {
  if (askingToStop_ || stopAsked_) return;
  askingToStop_ = true;
  const bool yes = win::QuestionBox(form_, kStopCopyQuestion, title_);
  askingToStop_ = false;
  if (yes && work_ == Work::Copy) stopAsked_ = true;
}

void WizardWindow::SetWork(Work work) {
  const Work was = work_;
  work_ = work;
  if (work != Work::None) {
    stopAsked_ = askingToStop_ = false;
    closeAfterProgram_ = false;
    // A disabled Next cannot keep the focus, and without it Escape would
    // reach no one.
    if (GetFocus() == next_) SetFocus(cancel_);
    EnableWindow(next_, FALSE);
    return;
  }
  EnableWindow(next_, TRUE);
  // Back where the work took it from (the next page may want it elsewhere).
  if (GetFocus() == cancel_) SetFocus(next_);
  if (was == Work::Program && closeAfterProgram_) {
    closeAfterProgram_ = false;
    PostMessageW(form_, WM_CLOSE, 0, 0);
  }
}

// The copy and the wait for a started program run on this thread, the
// window's own, inside Next's handler, and the window's waiting messages
// are handled here between their pieces: at most once every few dozen
// milliseconds during the copy (GaugeProgress), whenever something
// arrives during the wait. A worker thread would share the install
// state, the copy engine's files and the decoders with this one and would
// have to carry its exceptions over to it; this way no second thread ever
// touches them, a failure goes up the one stack as it always did, and the
// silent run, whose window's turns do nothing, runs the very same code.
bool WizardWindow::Turn() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // For the event loop, once the work is done.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    Deliver(msg);
  }
  return !stopAsked_;
}

void WizardWindow::Deliver(MSG& msg) {
  if (TakeKey(msg)) return;
  // Tab moves the focus through the controls as in a dialog.
  if (IsWindow(form_) && IsDialogMessageW(form_, &msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

// Enter, Escape and Ctrl+A as people expect them. The window is no dialog
// box: IsDialogMessage would turn Enter and Escape into the commands
// IDOK and IDCANCEL, which no control of ours carries. Enter presses the
// focused button, else Next when it is there to press; Escape presses
// Cancel (or "закрыть"); Ctrl+A, which the plain edit control ignores,
// selects the whole folder. A held key's repeats press nothing.
bool WizardWindow::TakeKey(const MSG& msg) {
  if (!form_ || (msg.hwnd != form_ && !IsChild(form_, msg.hwnd))) return false;
  if (msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE)) {
    const bool repeat = (msg.lParam & (1L << 30)) != 0;
    HWND button = nullptr;
    if (msg.wParam == VK_ESCAPE || GetFocus() == cancel_) {
      button = cancel_;
    } else if (IsWindowVisible(next_) && IsWindowEnabled(next_)) {
      button = next_;
    }
    // As a click does it: the command reaches the form's (guarded)
    // procedure.
    if (button && !repeat) {
      SendMessageW(form_, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
    }
    return true;
  }
  // TranslateMessage makes Ctrl+A the character 1.
  if (msg.message == WM_CHAR && msg.wParam == 1 && msg.hwnd == folderEdit_) {
    SendMessageW(folderEdit_, EM_SETSEL, 0, -1);
    return true;
  }
  return false;
}

void WizardWindow::OnDestroy() { UnskinButtons(); }

void WizardWindow::SkinButtons() {
  SkinButton(next_);
  SkinButton(cancel_);
}

void WizardWindow::UnskinButtons() {
  UnskinButton(next_);
  UnskinButton(cancel_);
}

LRESULT WizardWindow::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    HWND control = reinterpret_cast<HWND>(lParam);
    if (control && control == next_) {
      OnNext();
    } else if (control && control == cancel_) {
      OnCancel();
    }
  }
  return 0;
}

// --- window operations ---------------------------------------------------------

void WizardWindow::SetMessage(const std::string& text) {
  win::SetText(message_, text);
  InvalidateRect(message_, nullptr, FALSE);
}

std::string WizardWindow::Folder() { return win::Text(folderEdit_); }

void WizardWindow::SetCancelCaption(const std::string& caption) {
  win::SetText(cancel_, caption);
}

void WizardWindow::FocusCancel() {
  // Before the window is shown a focus cannot be given; it is handed over
  // when the window appears.
  if (IsWindowVisible(form_)) {
    SetFocus(cancel_);
  } else {
    focusCancelWhenShown_ = true;
  }
}

void WizardWindow::SetGaugePosition(int position) {
  gaugePosition_ = position < 0 ? 0 : (position > gaugeMax_ ? gaugeMax_ : position);
  InvalidateRect(gauge_, nullptr, FALSE);
}

void WizardWindow::SetGaugeMax(int maximum) {
  gaugeMax_ = maximum < 0 ? 0 : maximum;
  if (gaugePosition_ > gaugeMax_) gaugePosition_ = gaugeMax_;
  InvalidateRect(gauge_, nullptr, FALSE);
}

void WizardWindow::Repaint() {
  RedrawWindow(form_, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// --- the form's procedure ------------------------------------------------------

LRESULT WizardWindow::FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WizardWindow* self = win::AttachedObject<WizardWindow>(window, message, lParam);
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_COMMAND:
      return self->OnCommand(wParam, lParam);
    case WM_ERASEBKGND:
      return self->EraseBackground(window, reinterpret_cast<HDC>(wParam));
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return self->ControlColor(window, reinterpret_cast<HDC>(wParam));
    case WM_CLOSE:
      self->OnClose();
      return 0;
    case WM_DESTROY:
      self->OnDestroy();
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

void RunWizardWindow(script::InstallState& state, const FlowActions& actions,
                     const std::string& title) {
  WizardWindow window(state, actions, title);
  win::SetEscapeSink(WizardWindow::ShowEscaped);
  if (window.Create()) {
    // An error of the creation handler is shown, the rest of it skipped,
    // and the window still comes up.
    try {
      window.OnCreate();
    } catch (const std::exception& e) {
      window.ShowError(e.what());
    } catch (...) {
      window.ShowError("Unknown error");
    }
    window.Show();
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) window.Deliver(msg);
  }
  win::SetEscapeSink(nullptr);
}

}  // namespace wizard
