// The window's controls, as its design lays them out: place, size, text,
// style and font of each, in tab order.
#include "win/process.h"
#include "wizard/control_ids.h"
#include "wizard/form.h"
#include "wizard/texts.h"

namespace wizard {
namespace {

using Font = win::GdiObject<HFONT> TFormMain::*;

struct ControlSpec {
  HWND TFormMain::*control;
  HWND TFormMain::*parent;
  const char* cls;
  const char* text;
  DWORD style;  // WS_CHILD is added
  DWORD exStyle;
  int id, left, top, width, height;
  Font font;  // null: the parent's default
};

// The panels take no focus themselves (WS_EX_CONTROLPARENT): Tab walks into
// their controls. Tab order: Next, Cancel, PanelDST (EditDST, CheckSC),
// PanelSTA (CheckSTA), Panel1.
constexpr DWORD kVisible = WS_VISIBLE;
constexpr DWORD kTab = WS_VISIBLE | WS_TABSTOP;
const ControlSpec kLayout[] = {
    {&TFormMain::Next, &TFormMain::Form, "BUTTON", kNextCaption, kTab | BS_PUSHBUTTON, 0, kIdNext,
     438, 267, 91, 31, &TFormMain::nextFont},
    {&TFormMain::Cancel, &TFormMain::Form, "BUTTON", kCancelCaption, kTab | BS_PUSHBUTTON, 0,
     kIdCancel, 534, 267, 91, 31, &TFormMain::formFont},
    {&TFormMain::Mess, &TFormMain::Form, kLabelClass, "", kVisible, 0, kIdMess, 120, 0, 505, 137,
     &TFormMain::messFont},
    {&TFormMain::GaugeST, &TFormMain::Form, kGaugeClass, "", 0, 0, kIdGaugeST, 120, 154, 505, 8,
     nullptr},
    {&TFormMain::PanelDST, &TFormMain::Form, kPanelClass, "", WS_CLIPCHILDREN, WS_EX_CONTROLPARENT,
     kIdPanelDST, 120, 166, 505, 95, nullptr},
    {&TFormMain::Label1, &TFormMain::PanelDST, "STATIC", kLabel1Caption,
     kVisible | SS_LEFTNOWORDWRAP, 0, kIdLabel1, 20, 19, 132, 16, &TFormMain::editFont},
    {&TFormMain::EditDST, &TFormMain::PanelDST, "EDIT", "", kTab | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE,
     kIdEditDST, 160, 16, 329, 24, &TFormMain::editFont},
    {&TFormMain::CheckSC, &TFormMain::PanelDST, "BUTTON", kCheckSCCaption, kTab | BS_AUTOCHECKBOX,
     0, kIdCheckSC, 16, 64, 249, 17, &TFormMain::editFont},
    {&TFormMain::Bevel1, &TFormMain::PanelDST, kBevelClass, "", kVisible, 0, kIdBevel1, 16, 53,
     481, 2, nullptr},
    {&TFormMain::PanelSTA, &TFormMain::Form, kPanelClass, "", WS_CLIPCHILDREN, WS_EX_CONTROLPARENT,
     kIdPanelSTA, 120, 166, 505, 95, nullptr},
    {&TFormMain::CheckSTA, &TFormMain::PanelSTA, "BUTTON", kCheckSTACaption,
     kTab | BS_AUTOCHECKBOX, 0, kIdCheckSTA, 16, 40, 361, 17, &TFormMain::formFont},
    {&TFormMain::Panel1, &TFormMain::Form, kPanelClass, "", kVisible | WS_CLIPCHILDREN, 0,
     kIdPanel1, 0, 0, 102, 302, nullptr},
    {&TFormMain::Image1, &TFormMain::Panel1, kImageClass, "", kVisible, 0, kIdImage1, 1, 1, 100,
     300, nullptr},
};

}  // namespace

void TFormMain::CreateControls() {
  HINSTANCE instance = win::ThisModule();
  for (const ControlSpec& c : kLayout) {
    HWND w = CreateWindowExA(c.exStyle, c.cls, c.text, WS_CHILD | c.style, c.left, c.top, c.width,
                             c.height, this->*c.parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), instance,
                             nullptr);
    if (w && c.font) SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>((this->*c.font).get()), FALSE);
    this->*c.control = w;
  }
}

}  // namespace wizard
