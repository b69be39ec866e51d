// The window's controls, as its design lays them out: place, size, text,
// style and font of each, in tab order.
#include "win/process.h"
#include "wizard/control_ids.h"
#include "wizard/texts.h"
#include "wizard/wizard_window.h"

namespace wizard {

// Builds the form's child windows from one static table, walked once from top to bottom. Each row
// names the member that receives the new handle and the member that holds its parent, so form_
// must exist before the call and a panel's row must come before those of its children. The fonts
// must be ready too, as each is sent right after its control is created.
void WizardWindow::CreateControls() {
  using W = WizardWindow;
  struct ControlSpec {
    // Pointers to members, not handles: the parent is read when its row's turn comes, after an
    // earlier row has stored it.
    HWND W::*control;
    HWND W::*parent;
    const wchar_t* cls;
    const char* text;
    DWORD style;  // WS_CHILD is added
    DWORD exStyle;
    int id, left, top, width, height;
    win::GdiObject<HFONT> W::*font;  // null: the parent's default
  };
  // The panels take no focus themselves (WS_EX_CONTROLPARENT): Tab walks
  // into their controls. Tab order: Next, Cancel, the destination panel
  // (folder, shortcut), the start panel (start option), the picture.
  constexpr DWORD kVisible = WS_VISIBLE;
  constexpr DWORD kTab = WS_VISIBLE | WS_TABSTOP;
  // Positions count from the parent's client area: the folder edit at 160, 16 in a panel at 120,
  // 166 lands at 280, 182 on the form. The gauge and the two 505 by 95 panels lack WS_VISIBLE and
  // start hidden; those panels share one rectangle.
  static const ControlSpec kLayout[] = {
      {&W::next_, &W::form_, L"BUTTON", kNextCaption, kTab | BS_PUSHBUTTON, 0, kIdNext, 438, 267,
       91, 31, &W::nextFont_},
      {&W::cancel_, &W::form_, L"BUTTON", kCancelCaption, kTab | BS_PUSHBUTTON, 0, kIdCancel, 534,
       267, 91, 31, &W::formFont_},
      {&W::message_, &W::form_, kLabelClass, "", kVisible, 0, kIdMessage, 120, 0, 505, 137,
       &W::messageFont_},
      {&W::gauge_, &W::form_, kGaugeClass, "", 0, 0, kIdGauge, 120, 154, 505, 8, nullptr},
      {&W::destinationPanel_, &W::form_, kPanelClass, "", WS_CLIPCHILDREN, WS_EX_CONTROLPARENT,
       kIdDestinationPanel, 120, 166, 505, 95, nullptr},
      {&W::folderLabel_, &W::destinationPanel_, L"STATIC", kFolderLabelCaption,
       kVisible | SS_LEFTNOWORDWRAP, 0, kIdFolderLabel, 20, 19, 132, 16, &W::destinationFont_},
      {&W::folderEdit_, &W::destinationPanel_, L"EDIT", "", kTab | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE,
       kIdFolderEdit, 160, 16, 329, 24, &W::destinationFont_},
      {&W::shortcutCheck_, &W::destinationPanel_, L"BUTTON", kShortcutCaption,
       kTab | BS_AUTOCHECKBOX, 0, kIdShortcutCheck, 16, 64, 249, 17, &W::destinationFont_},
      {&W::separator_, &W::destinationPanel_, kBevelClass, "", kVisible, 0, kIdSeparator, 16, 53,
       481, 2, nullptr},
      {&W::startPanel_, &W::form_, kPanelClass, "", WS_CLIPCHILDREN, WS_EX_CONTROLPARENT,
       kIdStartPanel, 120, 166, 505, 95, nullptr},
      {&W::startCheck_, &W::startPanel_, L"BUTTON", kStartCaption, kTab | BS_AUTOCHECKBOX, 0,
       kIdStartCheck, 16, 40, 361, 17, &W::formFont_},
      {&W::pictureFrame_, &W::form_, kPanelClass, "", kVisible | WS_CLIPCHILDREN, 0,
       kIdPictureFrame, 0, 0, 102, 302, nullptr},
      {&W::picture_, &W::pictureFrame_, kImageClass, "", kVisible, 0, kIdPicture, 1, 1, 100, 300,
       nullptr},
  };
  const HINSTANCE module = win::ThisModule();
  for (const ControlSpec& c : kLayout) {
    // For a child window the menu argument carries the control's id.
    HWND w = CreateWindowExW(c.exStyle, c.cls, win::Wide(c.text), WS_CHILD | c.style, c.left, c.top,
                             c.width, c.height, this->*c.parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), module, nullptr);
    // WM_SETFONT passes no ownership, so the font member must outlive the control's use of it.
    if (w && c.font) {
      SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>((this->*c.font).get()), FALSE);
    }
    // A failed creation stores null, and rows below that parent then fail too, since WS_CHILD
    // needs a parent.
    this->*c.control = w;
  }
}

}  // namespace wizard
