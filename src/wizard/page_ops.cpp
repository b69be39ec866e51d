#include "wizard/page_ops.h"

#include "wizard/texts.h"

namespace wizard {

void ApplyPageOps(const std::vector<script::PageOp>& ops, WindowOps& w) {
  using script::PageOp;
  for (const PageOp& op : ops) {
    switch (op.kind) {
      case PageOp::SetMessText: w.SetMessText(op.text); break;
      case PageOp::SetMessClosingText: w.SetMessText(kClosingText); break;
      case PageOp::ShowPanelDST: w.ShowPanelDST(op.flag); break;
      case PageOp::ShowPanelSTA: w.ShowPanelSTA(op.flag); break;
      case PageOp::ShowGauge: w.ShowGauge(op.flag); break;
      case PageOp::ShowNext: w.ShowNext(op.flag); break;
      case PageOp::SetEditDST: w.SetEditDST(op.text); break;
      case PageOp::SetCheckSC: w.SetCheckSC(op.flag); break;
      case PageOp::EnableCheckSC: w.EnableCheckSC(op.flag); break;
      case PageOp::SetCheckSTA: w.SetCheckSTA(op.flag); break;
      case PageOp::SetCancelClose: w.SetCancelCaption(kCloseCaption); break;
      case PageOp::FocusCancel: w.FocusCancel(); break;
    }
  }
}

script::PageKind MakeRule(script::InstallState& state, WindowOps& window) {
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
