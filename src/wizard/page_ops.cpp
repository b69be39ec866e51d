#include "wizard/page_ops.h"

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

void GaugeProgress::Begin(int count) {
  window_.ShowGauge(true);
  window_.SetGaugePosition(0);
  window_.SetGaugeMax(count);
  window_.Repaint();
}

void GaugeProgress::Wrote(const std::string& path, uint64_t size) {
  if (report_) report_->Wrote(path, size);
}

void GaugeProgress::Done(int count) {
  window_.SetGaugePosition(count);
  window_.Repaint();
}

void GaugeProgress::End() { window_.ShowGauge(false); }

}  // namespace wizard
