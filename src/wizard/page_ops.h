// The interpreter's page operations carried out on the window, and the
// copy engine's progress shown on its gauge.
#pragma once

#include <vector>

#include "copy/copy_files.h"
#include "script/install_state.h"
#include "script/interpreter.h"
#include "wizard/report.h"
#include "wizard/window_ops.h"

namespace wizard {

void ApplyPageOps(const std::vector<script::PageOp>& ops, WindowOps& window);

// The interpreter as the wizard calls it: the next block read, its page
// set up. Says which page that is.
script::PageKind ApplyNextBlock(script::InstallState& state, WindowOps& window);

// The gauge during a copy: shown at 0 of the entry count and painted at
// once, moved and painted after each entry, hidden at the end. Each file
// put in place goes to the run's report, when there is one.
class GaugeProgress : public copy::Progress {
 public:
  GaugeProgress(WindowOps& window, Report* report) : window_(window), report_(report) {}
  void Begin(int count) override;
  void Wrote(const std::string& path, uint64_t size) override;
  void Done(int count) override;
  void End() override;

 private:
  WindowOps& window_;
  Report* report_;
};

}  // namespace wizard
