// The interpreter's page operations carried out on the window, and the
// copy engine's progress shown on its gauge.
#pragma once

#include <vector>

#include "copy/copy_engine.h"
#include "script/install_state.h"
#include "script/interpreter.h"
#include "wizard/window_ops.h"

namespace wizard {

void ApplyPageOps(const std::vector<script::PageOp>& ops, WindowOps& window);

// The interpreter as the wizard calls it: the next block read, its page
// set up.
void MakeRule(script::InstallState& state, WindowOps& window);

// The gauge during a copy: shown at 0 of the entry count and painted at
// once, moved and painted after each entry, hidden at the end.
class GaugeProgress : public copyfiles::Progress {
 public:
  explicit GaugeProgress(WindowOps& window) : window_(window) {}
  void Begin(int count) override;
  void Done(int count) override;
  void End() override;

 private:
  WindowOps& window_;
};

}  // namespace wizard
