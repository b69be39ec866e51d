// Control identifiers of the wizard window. The window creates its controls
// with them, and other programs (the end-to-end driver, accessibility
// tools) find the controls by their numbers, which therefore stay.
#pragma once

namespace wizard {

// Kept clear of 1 and 2 (IDOK, IDCANCEL): Enter and Escape reach the
// buttons through the window's own key handling (WizardWindow::TakeKey),
// never as the dialog keys' commands by id.
enum ControlId : int {
  kIdNext = 101,
  kIdCancel = 102,
  kIdMessage = 103,           // the page's text
  kIdDestinationPanel = 104,  // the destination folder and the shortcut option
  kIdFolderLabel = 105,
  kIdFolderEdit = 106,
  kIdGauge = 107,             // the copy's progress
  kIdShortcutCheck = 108,
  kIdSeparator = 109,         // the etched line between folder and shortcut
  kIdStartPanel = 110,        // the start option
  kIdStartCheck = 111,
  kIdPictureFrame = 112,      // the raised frame around the side picture
  kIdPicture = 113,
};

}  // namespace wizard
