// The interpreter's page operations carried out on the window, and the
// copy engine's progress shown on its gauge.
#pragma once

#include <cstdint>
#include <string>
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

// Thrown when the user chose to stop the copy: it ends after the piece it
// was writing, and the flow closes the window. No failure, so no message.
struct CopyStopped {};

// The gauge during a copy: shown at 0 and painted at once, then moved by
// the stored bytes done, over kGaugeScale; hidden at the end. The window
// is moved and let answer (WindowOps::Turn) at most once every
// kTurnMilliseconds, whatever the number of files or pieces, so that many
// small files cost what they cost silently and one large file still
// moves. Each file put in place goes to the run's report, when there is
// one. A turn in which the user chose to stop throws CopyStopped.
class GaugeProgress : public copy::Progress {
 public:
  static constexpr int kGaugeScale = 1000;
  static constexpr uint32_t kTurnMilliseconds = 40;
  // Milliseconds of a clock that goes forward, wrapping at 2^32: the
  // intervals are unsigned differences. Without one the window is never
  // turned (nobody is there).
  using Clock = uint32_t (*)();

  GaugeProgress(WindowOps& window, Report* report, Clock clock)
      : window_(window), report_(report), clock_(clock) {}
  void Begin(int count) override;
  void Advanced(uint64_t done, uint64_t total) override;
  void Wrote(const std::string& path, uint64_t size) override;
  void Done(int count) override;
  void End() override;
  // A copy that failed before its end leaves the gauge where it got to,
  // which the last turn may not have shown yet.
  void ShowReached();

 private:
  WindowOps& window_;
  Report* report_;
  Clock clock_;
  uint32_t lastTurn_ = 0;
  uint64_t done_ = 0, total_ = 0;
  bool ended_ = false;
};

}  // namespace wizard
