// A window that records every operation, for tests of the logic that
// drives the wizard's window.
#pragma once

#include <string>
#include <vector>

#include "wizard/window_ops.h"

namespace testing_support {

class FakeWindow : public wizard::WindowOps {
 public:
  std::vector<std::string> log;  // one line per operation, in call order

  std::string mess;
  bool panelDST = false, panelSTA = false, gauge = false, next = true;
  bool nextEnabled = true;
  std::string editDST;
  bool checkSC = false, checkSCEnabled = true, checkSTA = false;
  std::string cancelCaption = "cancel";
  bool cancelFocused = false;
  int gaugePos = 0, gaugeMax = 100;
  int repaints = 0;

  void SetMessText(const std::string& t) override { mess = t; Log("mess", t); }
  void ShowPanelDST(bool s) override { panelDST = s; Log("panelDST", s); }
  void ShowPanelSTA(bool s) override { panelSTA = s; Log("panelSTA", s); }
  void ShowGauge(bool s) override { gauge = s; Log("gauge", s); }
  void ShowNext(bool s) override { next = s; Log("next", s); }
  void SetEditDST(const std::string& t) override { editDST = t; Log("editDST", t); }
  std::string EditDSTText() override { return editDST; }
  void SetCheckSC(bool t) override { checkSC = t; Log("checkSC", t); }
  void EnableCheckSC(bool e) override { checkSCEnabled = e; Log("checkSCEnabled", e); }
  bool CheckSCTicked() override { return checkSC; }
  void SetCheckSTA(bool t) override { checkSTA = t; Log("checkSTA", t); }
  bool CheckSTATicked() override { return checkSTA; }
  void DisableNext() override { nextEnabled = false; log.push_back("disableNext"); }
  void SetCancelCaption(const std::string& c) override { cancelCaption = c; Log("cancel", c); }
  void FocusCancel() override { cancelFocused = true; log.push_back("focusCancel"); }
  void SetGaugePosition(int p) override {
    gaugePos = p < 0 ? 0 : (p > gaugeMax ? gaugeMax : p);
    Log("gaugePos", std::to_string(p));
  }
  void SetGaugeMax(int m) override {
    gaugeMax = m;
    if (gaugePos > m) gaugePos = m;
    Log("gaugeMax", std::to_string(m));
  }
  void Repaint() override { ++repaints; log.push_back("repaint"); }
  void RepaintNextSkin() override { log.push_back("repaintNextSkin"); }

 private:
  void Log(const char* what, bool v) { log.push_back(std::string(what) + "=" + (v ? "1" : "0")); }
  void Log(const char* what, const std::string& v) { log.push_back(std::string(what) + "=" + v); }
};

}  // namespace testing_support
