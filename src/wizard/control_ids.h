// Control identifiers of the wizard window. The window creates its controls
// with them, and the end-to-end driver finds the controls by them.
#pragma once

namespace wizard {

// Kept clear of 1 and 2 (IDOK, IDCANCEL): neither button is the window's
// default or cancel button, so Enter and Escape must not reach them by id.
enum ControlId : int {
  kIdNext = 101,
  kIdCancel = 102,
  kIdMess = 103,
  kIdPanelDST = 104,
  kIdLabel1 = 105,
  kIdEditDST = 106,
  kIdGaugeST = 107,
  kIdCheckSC = 108,
  kIdBevel1 = 109,
  kIdPanelSTA = 110,
  kIdCheckSTA = 111,
  kIdPanel1 = 112,
  kIdImage1 = 113,
};

}  // namespace wizard
