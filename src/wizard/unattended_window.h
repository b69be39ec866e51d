// The window of an unattended run: it is never shown, and it holds what a
// page sets up so that Next finds the page's defaults, as a person who
// changes nothing would leave them.
#pragma once

#include <string>

#include "wizard/window_ops.h"

namespace wizard {

class UnattendedWindow final : public WindowOps {
 public:
  void SetMessage(const std::string&) override {}
  void ShowDestinationPanel(bool) override {}
  void ShowStartPanel(bool) override {}
  void ShowGauge(bool) override {}
  void ShowNext(bool) override {}
  void SetFolder(const std::string& text) override { folder_ = text; }
  std::string Folder() override { return folder_; }
  void TickShortcut(bool ticked) override { shortcut_ = ticked; }
  void EnableShortcut(bool) override {}
  bool ShortcutTicked() override { return shortcut_; }
  void TickStart(bool ticked) override { start_ = ticked; }
  bool StartTicked() override { return start_; }
  void DisableNext() override {}
  void SetCancelCaption(const std::string&) override {}
  void FocusCancel() override {}
  void SetGaugePosition(int) override {}
  void SetGaugeMax(int) override {}
  void Repaint() override {}
  void RepaintNextSkin() override {}
  // Nobody is there to answer or to stop the work.
  void SetWork(Work) override {}
  bool Turn() override { return true; }
  void Close() override {}

 private:
  std::string folder_;
  bool shortcut_ = false;
  bool start_ = false;
};

}  // namespace wizard
