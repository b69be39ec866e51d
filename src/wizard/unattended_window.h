// The window of an unattended run: it is never shown, and it holds what a
// page sets up so that Next finds the page's defaults, as a person who
// changes nothing would leave them.
#pragma once

#include <string>

#include "wizard/window_ops.h"

namespace wizard {

class UnattendedWindow final : public WindowOps {
 public:
  void SetMessText(const std::string&) override {}
  void ShowPanelDST(bool) override {}
  void ShowPanelSTA(bool) override {}
  void ShowGauge(bool) override {}
  void ShowNext(bool) override {}
  void SetEditDST(const std::string& text) override { editDST_ = text; }
  std::string EditDSTText() override { return editDST_; }
  void SetCheckSC(bool ticked) override { checkSC_ = ticked; }
  void EnableCheckSC(bool) override {}
  bool CheckSCTicked() override { return checkSC_; }
  void SetCheckSTA(bool ticked) override { checkSTA_ = ticked; }
  bool CheckSTATicked() override { return checkSTA_; }
  void DisableNext() override {}
  void SetCancelCaption(const std::string&) override {}
  void FocusCancel() override {}
  void SetGaugePosition(int) override {}
  void SetGaugeMax(int) override {}
  void Repaint() override {}
  void RepaintNextSkin() override {}

 private:
  std::string editDST_;
  bool checkSC_ = false;
  bool checkSTA_ = false;
};

}  // namespace wizard
