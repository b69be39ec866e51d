// The wizard window on the raw Win32 API, its wide (UTF-16) functions
// only, with every text made by the Win32 layer from our UTF-8. Shared by
// the files that make it: the window, its procedure and its handlers
// (wizard_window_win.cpp), the layout table (layout_win.cpp), the painting
// of the controls we draw (paint_win.cpp) and the button skin
// (button_skin_win.cpp). One object owns every control and keeps its
// handles to itself; each window procedure is a short switch that finds
// that object through its window and hands a message to a named function,
// behind win::GuardedProc.
#pragma once

#include <string>

#include "script/install_state.h"
#include "win/scoped.h"
#include "win/text.h"
#include "wizard/flow.h"
#include "wizard/window_ops.h"

namespace wizard {

// Colours of the window, its panels, the gauge and the buttons' face.
constexpr COLORREF kFormColor = RGB(247, 238, 251);
constexpr COLORREF kPanelColor = RGB(207, 225, 239);
constexpr COLORREF kGaugeBackColor = RGB(250, 250, 192);
constexpr COLORREF kGaugeBarColor = RGB(182, 64, 238);
constexpr COLORREF kButtonColor = RGB(170, 192, 221);

constexpr int kClientWidth = 632;
constexpr int kClientHeight = 303;

// Our window classes' names, which other programs see (the end-to-end
// driver finds the window and its controls by them).
constexpr wchar_t kFormClass[] = L"TFormMain";
constexpr wchar_t kPanelClass[] = L"TPanel";
constexpr wchar_t kLabelClass[] = L"TLabel";
constexpr wchar_t kGaugeClass[] = L"TGauge";
constexpr wchar_t kBevelClass[] = L"TBevel";
constexpr wchar_t kImageClass[] = L"TImage";

// "MS Sans Serif" at `height` pixels (negative: the character height).
HFONT MakeFont(int height, int weight, BYTE charset);

// The button skin (button_skin_win.cpp): Next and Cancel keep their own
// procedures and get ours in front, which paints their face after the
// messages that make them draw themselves.
void SkinButton(HWND button);
void UnskinButton(HWND button);
LRESULT SkinnedButtonProc(HWND, UINT, WPARAM, LPARAM);

class WizardWindow final : public WindowOps {
 public:
  WizardWindow(script::InstallState& state, const FlowActions& actions, const std::string& title)
      : state_(state), actions_(actions), title_(title) {}
  WizardWindow(const WizardWindow&) = delete;
  WizardWindow& operator=(const WizardWindow&) = delete;

  // Makes the window and its controls, not yet shown; false when the
  // system makes no window.
  bool Create();
  HWND handle() const { return form_; }

  // The handlers of the window's life: its creation (the skin, then the
  // script's first page), Next, Cancel, a close (Cancel's, the title
  // bar's, the system menu's), its end.
  void OnCreate();
  void OnNext();
  void OnCancel();
  void OnClose();
  void OnDestroy();

  // One message of the thread's queue handled: the window's own keys
  // first, then the dialog keys (Tab), then its window procedure. The
  // event loop and the turns of long work both go through here.
  void Deliver(MSG& msg);

  // Shows the window, the focus where the page wants it.
  void Show();

  // A message in the application's message box, one box at a time: the
  // box runs a message loop of its own, in which the fault may strike
  // again (a paint that keeps failing).
  void ShowError(const std::string& message);

  void SkinButtons();
  void UnskinButtons();

  // The application's escape sink while the window runs
  // (win::SetEscapeSink): the message box of the window the exception
  // escaped from.
  static void ShowEscaped(HWND window, const char* message) noexcept;

  // WindowOps
  void SetMessage(const std::string& text) override;
  void ShowDestinationPanel(bool shown) override { ShowControl(destinationPanel_, shown); }
  void ShowStartPanel(bool shown) override { ShowControl(startPanel_, shown); }
  void ShowGauge(bool shown) override { ShowControl(gauge_, shown); }
  void ShowNext(bool shown) override { ShowControl(next_, shown); }
  void SetFolder(const std::string& text) override { win::SetText(folderEdit_, text); }
  std::string Folder() override;
  void TickShortcut(bool ticked) override { SetCheck(shortcutCheck_, ticked); }
  void EnableShortcut(bool enabled) override { EnableWindow(shortcutCheck_, enabled); }
  bool ShortcutTicked() override { return IsTicked(shortcutCheck_); }
  void TickStart(bool ticked) override { SetCheck(startCheck_, ticked); }
  bool StartTicked() override { return IsTicked(startCheck_); }
  void DisableNext() override { EnableWindow(next_, FALSE); }
  void SetNextCaption(const std::string& caption) override { win::SetText(next_, caption); }
  void SetCancelCaption(const std::string& caption) override;
  void FocusCancel() override;
  void SetGaugePosition(int position) override;
  void SetGaugeMax(int maximum) override;
  void Repaint() override;
  void RepaintNextSkin() override { SendMessageW(next_, WM_PAINT, 0, 0); }
  void SetWork(Work work) override;
  bool Turn() override;
  void Close() override { PostMessageW(form_, WM_CLOSE, 0, 0); }

 private:
  // The window procedures of our classes (behind win::GuardedProc): the
  // form's (wizard_window_win.cpp), the panels' and the painted controls'
  // (paint_win.cpp).
  static LRESULT FormProc(HWND, UINT, WPARAM, LPARAM);
  static LRESULT PanelProc(HWND, UINT, WPARAM, LPARAM);
  static LRESULT MessageProc(HWND, UINT, WPARAM, LPARAM);
  static LRESULT GaugeProc(HWND, UINT, WPARAM, LPARAM);
  static LRESULT SeparatorProc(HWND, UINT, WPARAM, LPARAM);
  static LRESULT PictureProc(HWND, UINT, WPARAM, LPARAM);
  template <void (WizardWindow::*Paint)(), bool MouseThrough>
  static LRESULT PaintedProc(HWND, UINT, WPARAM, LPARAM);
  static void RegisterClasses();

  void CreateControls();  // layout_win.cpp
  LRESULT OnCommand(WPARAM wParam, LPARAM lParam);
  bool TakeKey(const MSG& msg);
  void AskToStopCopy();

  // Painting of our own controls (paint_win.cpp).
  void PaintPanel(HWND panel);
  void PaintMessage();
  void PaintGauge();
  void PaintSeparator();
  void PaintPicture();
  HBRUSH BrushBehind(HWND parent) const {
    return parent == destinationPanel_ || parent == startPanel_ ? panelBrush_.get()
                                                                : formBrush_.get();
  }
  LRESULT EraseBackground(HWND window, HDC dc);
  LRESULT ControlColor(HWND parent, HDC dc);

  static void ShowControl(HWND control, bool shown) {
    ShowWindow(control, shown ? SW_SHOWNA : SW_HIDE);
  }
  static void SetCheck(HWND box, bool ticked) {
    SendMessageW(box, BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  static bool IsTicked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

  script::InstallState& state_;
  const FlowActions& actions_;
  std::string title_;

  // The window and its controls (their place, text and font in
  // layout_win.cpp).
  HWND form_ = nullptr;
  HWND next_ = nullptr;
  HWND cancel_ = nullptr;
  HWND message_ = nullptr;           // the page's text
  HWND gauge_ = nullptr;             // the copy's progress
  HWND destinationPanel_ = nullptr;  // the destination folder and the shortcut option
  HWND folderLabel_ = nullptr;
  HWND folderEdit_ = nullptr;
  HWND shortcutCheck_ = nullptr;
  HWND separator_ = nullptr;         // the etched line between folder and shortcut
  HWND startPanel_ = nullptr;        // the start option
  HWND startCheck_ = nullptr;
  HWND pictureFrame_ = nullptr;      // the raised frame around the side picture
  HWND picture_ = nullptr;

  win::GdiObject<HBRUSH> formBrush_{CreateSolidBrush(kFormColor)};
  win::GdiObject<HBRUSH> panelBrush_{CreateSolidBrush(kPanelColor)};
  win::GdiObject<HFONT> formFont_{MakeFont(-11, FW_NORMAL, RUSSIAN_CHARSET)};
  win::GdiObject<HFONT> nextFont_{MakeFont(-11, FW_BOLD, RUSSIAN_CHARSET)};
  win::GdiObject<HFONT> messageFont_{MakeFont(-13, FW_NORMAL, DEFAULT_CHARSET)};
  win::GdiObject<HFONT> destinationFont_{MakeFont(-13, FW_NORMAL, RUSSIAN_CHARSET)};
  win::GdiObject<HBITMAP> sidePicture_;

  bool doubleBuffered_ = false;
  int gaugePosition_ = 0;
  int gaugeMax_ = 100;
  bool focusCancelWhenShown_ = false;
  bool showingError_ = false;

  Work work_ = Work::None;
  bool askingToStop_ = false;       // the question is on screen
  bool stopAsked_ = false;          // answered yes: the copy ends at its next turn
  bool closeAfterProgram_ = false;  // closed while a started program ran
};

}  // namespace wizard
