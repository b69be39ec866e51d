// The wizard window TFormMain on the raw Win32 ANSI API, shared by the
// files that make it: the form and its procedure (form_win.cpp), the
// layout table (layout_win.cpp), the painting of the controls we draw
// (paint_win.cpp) and the button skin (button_skin_win.cpp). One struct
// owns every control; each window procedure is a short switch that hands
// a message to a named function, behind win::GuardedProc.
#pragma once

#include <string>

#include "script/install_state.h"
#include "win/scoped.h"
#include "wizard/flow.h"
#include "wizard/window_ops.h"

namespace wizard {

// Colours of the window, its panels, the gauge and the buttons' face.
constexpr COLORREF kFormColor = RGB(247, 238, 251);
constexpr COLORREF kPanelColor = RGB(207, 225, 239);
constexpr COLORREF kGaugeBackColor = RGB(250, 250, 192);
constexpr COLORREF kGaugeBarColor = RGB(182, 64, 238);
constexpr COLORREF BtnColor = RGB(170, 192, 221);

constexpr int kClientWidth = 632;
constexpr int kClientHeight = 303;

// Our window classes.
constexpr char kFormClass[] = "TFormMain";
constexpr char kPanelClass[] = "TPanel";
constexpr char kLabelClass[] = "TLabel";
constexpr char kGaugeClass[] = "TGauge";
constexpr char kBevelClass[] = "TBevel";
constexpr char kImageClass[] = "TImage";

// "MS Sans Serif" at `height` pixels (negative: the character height).
HFONT MakeFont(int height, int weight, BYTE charset);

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

  win::GdiObject<HBRUSH> formBrush{CreateSolidBrush(kFormColor)};
  win::GdiObject<HBRUSH> panelBrush{CreateSolidBrush(kPanelColor)};
  win::GdiObject<HFONT> formFont{MakeFont(-11, FW_NORMAL, RUSSIAN_CHARSET)};
  win::GdiObject<HFONT> nextFont{MakeFont(-11, FW_BOLD, RUSSIAN_CHARSET)};
  win::GdiObject<HFONT> messFont{MakeFont(-13, FW_NORMAL, DEFAULT_CHARSET)};
  win::GdiObject<HFONT> editFont{MakeFont(-13, FW_NORMAL, RUSSIAN_CHARSET)};
  win::GdiObject<HBITMAP> sidePicture;

  bool doubleBuffered = false;
  int gaugePosition = 0;
  int gaugeMax = 100;

  // The window and its controls (form_win.cpp, layout_win.cpp).
  void Create();
  void CreateControls();
  void Show();

  // Handlers.
  void FormCreate();
  void NextClick();
  void CancelClick();
  void FormDestroy();

  // The button skin (button_skin_win.cpp).
  void SetNN();
  void FreeNN();
  void PaintBitBtn(HWND button, COLORREF color, int d);

  // An exception's message in the application's message box, one box at
  // a time: the box runs a message loop of its own, in which the fault
  // may strike again (a paint that keeps failing).
  void ShowException(const std::string& message);

  // WindowOps
  void SetMessText(const std::string& text) override;
  void ShowPanelDST(bool shown) override { ShowControl(PanelDST, shown); }
  void ShowPanelSTA(bool shown) override { ShowControl(PanelSTA, shown); }
  void ShowGauge(bool shown) override { ShowControl(GaugeST, shown); }
  void ShowNext(bool shown) override { ShowControl(Next, shown); }
  void SetEditDST(const std::string& text) override { SetWindowTextA(EditDST, text.c_str()); }
  std::string EditDSTText() override;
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

  // Painting of our own controls (paint_win.cpp).
  void PaintPanel(HWND panel);
  void PaintMess();
  void PaintGauge();
  void PaintBevel();
  void PaintImage();
  HBRUSH BrushBehind(HWND parent) const {
    return parent == PanelDST || parent == PanelSTA ? panelBrush.get() : formBrush.get();
  }
  LRESULT EraseBackground(HWND window, HDC dc);
  LRESULT ControlColor(HWND parent, HDC dc);

 private:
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
  bool showingException_ = false;
};

// The window procedures reach the window through this reference, not
// through the handle they are called with; it is set while RunMainForm
// runs (and by tests that build the window).
extern TFormMain* FormMain;

// The message handlers of our window classes and of the skinned buttons.
// Each is a window procedure only behind win::GuardedProc.
LRESULT FormWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT PanelWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT MessWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT GaugeWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT BevelWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ImageWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT NextWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CancelWndProc(HWND, UINT, WPARAM, LPARAM);

}  // namespace wizard
