// The application layer: safe start, COM around the window's run, and the
// system work that the wizard's handlers call.
#include <functional>
#include <optional>
#include <string>

#include "copy/copy_files.h"
#include "copy/payload_store.h"
#include "copy/store_names.h"
#include "errors.h"
#include "shell/run_wait.h"
#include "shell/shell_link.h"
#include "win/clock.h"
#include "win/file.h"
#include "win/message_box.h"
#include "win/process.h"
#include "win/scoped.h"
#include "wizard/application.h"
#include "wizard/command_line.h"
#include "wizard/flow.h"
#include "wizard/log_file.h"
#include "wizard/message_box_text.h"
#include "wizard/page_ops.h"
#include "wizard/report.h"
#include "wizard/run_window.h"
#include "wizard/texts.h"
#include "wizard/uninstall.h"

namespace wizard {
namespace {

std::optional<std::string> RulesResource() {
  std::optional<copy::Payload> payload = copy::FindPayload(copy::kScriptResource);
  if (!payload) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(payload->data), payload->size);
}

// Nothing here is reported: a script file that exists but cannot be read
// counts as an empty script.
std::optional<std::string> ReadScriptFile(const std::string& name) {
  if (win::KindOf(name) != win::PathKind::File) return std::nullopt;
  return win::ReadWholeFile(name, win::Share::Readers).value_or(std::string());
}

FlowActions SystemActions() {
  FlowActions actions;
  actions.rulesResource = RulesResource;
  actions.readFile = ReadScriptFile;
  actions.copyFiles = CopyForProduct;
  actions.clock = win::TickMilliseconds;
  actions.createDesktopLink = [](const std::string& target) {
    return RecordLink(shell::CreateDesktopLink(target), target);
  };
  actions.startAndWait = [](const std::string& path, const std::function<void()>& whileWaiting) {
    return shell::StartAndWait(path, whileWaiting);
  };
  actions.expand = win::ExpandEnvironment;
  return actions;
}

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

int RunFlow(const CommandLine& switches, UninstallPage* uninstall, const std::string& fault) {
  FlowActions actions = uninstall ? FlowActions() : SystemActions();
  actions.uninstall = uninstall;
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

int RunApplication() {
  // Before the script is read: nothing of a doubtful store is used.
  const std::string fault = copy::OwnStoreFault();
  const bool uninstaller = fault.empty() && IsUninstaller();
  const CommandLine switches = ParseCommandLine(win::CommandLine(), uninstaller);
  if (uninstaller) return RunUninstaller(switches);
  return RunFlow(switches, nullptr, fault);
}

}  // namespace wizard
