// A window that records every operation, for tests of the logic that
// drives the wizard's window.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "wizard/window_ops.h"

namespace testing_support {

// Stands in for the real window: setters store the new state and add a log line, so a test can
// check either the outcome or the order of calls. The getters and Turn log nothing. The fields are
// public, so a test can play the user by setting folder, shortcut or start directly, without
// leaving a log line.
class FakeWindow : public wizard::WindowOps {
 public:
  std::vector<std::string> log;  // one line per operation, in call order

  std::string message;
  bool destinationPanel = false, startPanel = false, gauge = false, next = true;
  bool nextEnabled = true;
  std::string folder;
  bool shortcut = false, shortcutEnabled = true, start = false;
  std::string cancelCaption = "cancel";
  bool cancelFocused = false;
  int gaugePos = 0, gaugeMax = 100;
  int repaints = 0;
  wizard::Work work = wizard::Work::None;
  int turns = 0;
  // Turn answers false from this turn on (the user stopped the work);
  // 0: never.
  int stopAtTurn = 0;
  // Called at each turn, as the window's waiting messages would be.
  std::function<void()> onTurn;
  bool closed = false;

  void SetMessage(const std::string& t) override { message = t; Log("message", t); }
  void ShowDestinationPanel(bool s) override { destinationPanel = s; Log("destinationPanel", s); }
  void ShowStartPanel(bool s) override { startPanel = s; Log("startPanel", s); }
  void ShowGauge(bool s) override { gauge = s; Log("gauge", s); }
  void ShowNext(bool s) override { next = s; Log("next", s); }
  void SetFolder(const std::string& t) override { folder = t; Log("folder", t); }
  std::string Folder() override { return folder; }
  void TickShortcut(bool t) override { shortcut = t; Log("shortcut", t); }
  void EnableShortcut(bool e) override { shortcutEnabled = e; Log("shortcutEnabled", e); }
  bool ShortcutTicked() override { return shortcut; }
  void TickStart(bool t) override { start = t; Log("start", t); }
  bool StartTicked() override { return start; }
  void DisableNext() override { nextEnabled = false; log.push_back("disableNext"); }
  void SetCancelCaption(const std::string& c) override { cancelCaption = c; Log("cancel", c); }
  void FocusCancel() override { cancelFocused = true; log.push_back("focusCancel"); }
  void SetGaugePosition(int p) override {
    // The stored position is held between 0 and gaugeMax, but the log keeps the number asked for:
    // 130 with a maximum of 100 stores 100 and logs "gaugePos=130".
    gaugePos = p < 0 ? 0 : (p > gaugeMax ? gaugeMax : p);
    Log("gaugePos", std::to_string(p));
  }
  void SetGaugeMax(int m) override {
    gaugeMax = m;
    // Lowering the maximum pulls the position down with it; raising it later does not bring the
    // old position back.
    if (gaugePos > m) gaugePos = m;
    Log("gaugeMax", std::to_string(m));
  }
  void Repaint() override { ++repaints; log.push_back("repaint"); }
  void RepaintNextSkin() override { log.push_back("repaintNextSkin"); }
  void SetWork(wizard::Work w) override {
    work = w;
    static const char* const names[] = {"none", "copy", "program"};
    // The enum value is the index, so the names must follow its order. The std::string is needed:
    // a bare const char* would pick the bool overload of Log and record "work=1".
    Log("work", std::string(names[static_cast<int>(w)]));
  }
  bool Turn() override {
    ++turns;
    // Runs after the count and before the answer, so a callback that sets stopAtTurn to the
    // current turn stops the work at once. With stopAtTurn 3, turns 1 and 2 answer true, and 3
    // onwards false.
    if (onTurn) onTurn();
    return stopAtTurn == 0 || turns < stopAtTurn;
  }
  void Close() override {
    closed = true;
    log.push_back("close");
  }

 private:
  void Log(const char* what, bool v) { log.push_back(std::string(what) + "=" + (v ? "1" : "0")); }
  void Log(const char* what, const std::string& v) { log.push_back(std::string(what) + "=" + v); }
};

}  // namespace testing_support
