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
  form_ = CreateWindowExW(exStyle, kFormClass, win::Wide(kFormCaption), style, left, top, width,
                          height, nullptr, nullptr, win::ThisModule(), this);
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

void WizardWindow::OnNext() { PerformPage(state_, *this, actions_); }

// Posted, not destroyed here: the window goes when the click is done.
void WizardWindow::OnCancel() { PostMessageW(form_, WM_CLOSE, 0, 0); }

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
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      // Tab moves the focus through the controls as in a dialog.
      if (IsWindow(window.handle()) && IsDialogMessageW(window.handle(), &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  win::SetEscapeSink(nullptr);
}

}  // namespace wizard
