/*
 * Carries out page operations on the window in list order, and drives the gauge during a copy. A
 * block is read whole before its operations reach the window. Begin resets the gauge, Advanced
 * keeps the latest byte counts and moves it at timed turns, and End fills and hides it.
 */
#include "wizard/page_ops.h"

#include <algorithm>

#include "wizard/texts.h"

namespace wizard {

void ApplyPageOps(const std::vector<script::PageOp>& ops, WindowOps& w) {
  using script::PageOp;
  for (const PageOp& op : ops) {
    switch (op.kind) {
      case PageOp::SetMessage: w.SetMessage(op.text); break;
      case PageOp::SetClosingMessage: w.SetMessage(kClosingText); break;
      case PageOp::ShowDestinationPanel: w.ShowDestinationPanel(op.flag); break;
      case PageOp::ShowStartPanel: w.ShowStartPanel(op.flag); break;
      case PageOp::ShowGauge: w.ShowGauge(op.flag); break;
      case PageOp::ShowNext: w.ShowNext(op.flag); break;
      case PageOp::SetFolder: w.SetFolder(op.text); break;
      case PageOp::TickShortcut: w.TickShortcut(op.flag); break;
      case PageOp::EnableShortcut: w.EnableShortcut(op.flag); break;
      case PageOp::TickStart: w.TickStart(op.flag); break;
      case PageOp::CancelBecomesClose: w.SetCancelCaption(kCloseCaption); break;
      case PageOp::FocusCancel: w.FocusCancel(); break;
    }
  }
}

script::PageKind ApplyNextBlock(script::InstallState& state, WindowOps& window) {
  const script::RuleResult rule = script::ReadRule(state);
  ApplyPageOps(rule.ops, window);
  return rule.page;
}

void GaugeProgress::Begin(int /*count*/) {
  window_.ShowGauge(true);
  window_.SetGaugePosition(0);
  window_.SetGaugeMax(kGaugeScale);
  window_.Repaint();
  if (clock_) lastTurn_ = clock_();
}

// Called after every piece of the copy, thousands of times for thousands
// of small files: between turns it costs one look at the clock.
void GaugeProgress::Advanced(uint64_t done, uint64_t total) {
  // Kept before the clock is looked at, so ShowReached can show progress made since the last turn.
  done_ = done;
  total_ = total;
  if (!clock_) return;
  const uint32_t now = clock_();
  // The unsigned difference survives the clock's wrap: from 0xFFFFFFF0 to 0x20 is 48 ms, so a turn
  // is due.
  if (static_cast<uint32_t>(now - lastTurn_) < kTurnMilliseconds) return;
  lastTurn_ = now;
  ShowReached();
  if (!window_.Turn()) throw CopyStopped();
}

void GaugeProgress::ShowReached() {
  if (ended_) return;
  // A zero total gives 0 instead of a division by zero, and the cap holds the gauge at its end:
  // 300 of 1200 bytes gives 250.
  const uint64_t scaled = total_ == 0 ? 0 : std::min(done_, total_) * kGaugeScale / total_;
  window_.SetGaugePosition(static_cast<int>(scaled));
}

void GaugeProgress::Wrote(const std::string& path, uint64_t size) {
  if (report_) report_->Wrote(path, size);
}

void GaugeProgress::Done(int /*count*/) {}

void GaugeProgress::End() {
  ended_ = true;
  window_.SetGaugePosition(kGaugeScale);
  window_.ShowGauge(false);
}

}  // namespace wizard
