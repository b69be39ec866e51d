// The application layer that the installer and the uninstaller share:
// safe start, COM around the window's run, the switches' report. What only
// one of them runs is in a file of its own (installer_win.cpp,
// uninstall_win.cpp), so that the other's executable never links it.
#include <optional>
#include <string>

#include "errors.h"
#include "win/message_box.h"
#include "win/process.h"
#include "win/scoped.h"
#include "wizard/application.h"
#include "wizard/command_line.h"
#include "wizard/flow.h"
#include "wizard/log_file.h"
#include "wizard/message_box_text.h"
#include "wizard/report.h"
#include "wizard/run_flow.h"
#include "wizard/run_window.h"
#include "wizard/texts.h"

namespace wizard {
namespace {

// A run with switches: its report goes to the log file when one is asked
// for, and its exit code tells how it ended. Unattended, nothing is ever
// shown: not our message boxes, and not the system's own boxes for a
// drive without a disk.
int RunWithSwitches(const CommandLine& switches, const std::string& title,
                    const std::string& storeFault, FlowActions& actions) {
  const bool silent = switches.silent;
  if (silent) win::HideCriticalErrorBoxes();
  auto tell = [&](const std::string& message) {
    if (!silent) win::ErrorBox(nullptr, WithFullStop(message), title);
  };
  std::optional<LogFile> log;
  if (switches.logFile) {
    try {
      log.emplace(*switches.logFile);
    } catch (const install::Error& e) {
      tell(e.what());
      return static_cast<int>(ExitCode::LogFailed);
    }
  }
  Report report([&log](const std::string& line) {
    if (log) log->Write(line);
  });
  report.Begin(win::CommandLine());
  if (!switches.unknown.empty()) {
    std::string message = kUnknownSwitchText;
    for (const std::string& arg : switches.unknown) message += " " + arg;
    report.Failed(ExitCode::BadCommandLine, message);
    tell(message + "\r\n" + kSwitchesText);
    report.End();
    return static_cast<int>(report.Result());
  }
  if (!storeFault.empty()) {
    report.Failed(ExitCode::NoScript, storeFault);
    tell(storeFault);
    report.End();
    return static_cast<int>(report.Result());
  }

  win::ComApartment com;
  script::InstallState state;
  actions.destination = switches.destination;
  actions.report = &report;
  if (silent) {
    RunUnattended(state, actions);
  } else {
    RunWizardWindow(state, actions, title);
  }
  report.End();
  return static_cast<int>(report.Result());
}

}  // namespace

void RestrictDllSearch() { win::RestrictDllSearch(); }

int RunFlow(const CommandLine& switches, FlowActions actions, const std::string& fault) {
  const std::string title = ApplicationTitle(win::ModuleFileName());
  if (switches.given) return RunWithSwitches(switches, title, fault, actions);
  if (!fault.empty()) {
    win::ErrorBox(nullptr, WithFullStop(fault), title);
    return static_cast<int>(ExitCode::NoScript);
  }

  win::ComApartment com;
  // Declared after COM so it is released before COM goes.
  script::InstallState state;
  RunWizardWindow(state, actions, title);
  return 0;
}

}  // namespace wizard
