#include "wizard/flow.h"

#include "wizard/page_ops.h"
#include "wizard/texts.h"

namespace wizard {

void LoadScript(script::InstallState& state, WindowOps& window, const FlowActions& actions) {
  state.RuleLine = 1;
  if (std::optional<std::string> resource = actions.rulesResource()) {
    // An empty resource is a deliberate "no script": the file is not tried.
    state.RuleText = *resource;
    if (!state.RuleText.empty()) {
      MakeRule(state, window);
      return;
    }
  } else if (std::optional<std::string> file = actions.readFile(kRulesFileName)) {
    // An empty file is a script without pages: straight to the closing page.
    state.RuleText = *file;
    MakeRule(state, window);
    return;
  }
  window.SetMessText(kNoScriptText);
  window.DisableNext();
}

void PerformPage(script::InstallState& state, WindowOps& window, const FlowActions& actions) {
  // The skin repaints after the click only when this handler has returned;
  // the page's work may take a while, so show the released look now.
  window.RepaintNextSkin();
  if (state.RuleBlock == "<cf>") {
    state.DstDir = window.EditDSTText();
    window.SetMessText(kCopyingText);
    actions.copyFiles(state, window);
    if (window.CheckSCTicked()) {
      actions.createDesktopLink(state.DstDir + state.LinkTarget);
    }
    MakeRule(state, window);
  } else if (state.RuleBlock == "<start>") {
    if (window.CheckSTATicked()) {
      actions.startAndWait(state.StartCmd);
    }
    MakeRule(state, window);
  }
}

}  // namespace wizard
