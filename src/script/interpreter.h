// The script interpreter, split in two: ReadRule reads the next block into
// the install state and says, as data, what the page must look like;
// ApplyPageOps carries that out on a window. MakeRule is the two together,
// as the wizard calls it.
#pragma once

#include <string>
#include <vector>

#include "script/install_state.h"
#include "wizard/window_ops.h"

namespace script {

enum class PageKind {
  None,         // no block marker where one was looked for: nothing changes
  Destination,  // a "<cf>" block
  Start,        // a "<start>" block
  Closing,      // the end of the script
};

const char* PageKindName(PageKind kind);  // "none", "destination", ...

struct PageOp {
  enum Kind {
    SetMessText,       // text
    ShowPanelDST,      // flag: shown
    ShowPanelSTA,      // flag
    ShowGauge,         // flag
    ShowNext,          // flag
    SetEditDST,        // text
    SetCheckSC,        // flag: ticked
    EnableCheckSC,     // flag
    SetCheckSTA,       // flag: ticked
    SetCancelCaption,  // text
    FocusCancel,
  };
  Kind kind;
  std::string text;
  bool flag = false;

  bool operator==(const PageOp& o) const {
    return kind == o.kind && text == o.text && flag == o.flag;
  }
};

struct RuleResult {
  PageKind page = PageKind::None;
  std::vector<PageOp> ops;  // in the order they must be applied
};

// Reads from state.RuleLine on to the end of the next block (or of the
// script), updating RuleLine, RuleBlock and the settings.
RuleResult ReadRule(InstallState& state);

void ApplyPageOps(const std::vector<PageOp>& ops, wizard::WindowOps& window);

void MakeRule(InstallState& state, wizard::WindowOps& window);

}  // namespace script
