// The application layer: safe start, COM around the window's run, and the
// system work that the wizard's handlers call.
#include <windows.h>

#include <optional>
#include <string>

#include "copy/copy_engine.h"
#include "copy/payload_store.h"
#include "copy/store_names.h"
#include "shell/run_wait.h"
#include "shell/shell_link.h"
#include "win/scoped.h"
#include "win/text.h"
#include "wizard/app_text.h"
#include "wizard/application.h"
#include "wizard/command_line.h"
#include "wizard/flow.h"
#include "wizard/log_file.h"
#include "wizard/main_form.h"
#include "wizard/page_ops.h"
#include "wizard/report.h"
#include "wizard/texts.h"

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

namespace wizard {
namespace {

std::optional<std::string> RulesResource() {
  std::optional<copyfiles::Payload> payload = copyfiles::FindPayload(copyfiles::kScriptResource);
  if (!payload) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(payload->data), payload->size);
}

// Nothing here is reported: a script file that exists but cannot be read
// counts as an empty script.
std::optional<std::string> ReadWholeFile(const std::string& name) {
  const DWORD attributes = GetFileAttributesA(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return std::nullopt;
  }
  win::Handle file(CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::string();
  const DWORD size = SetFilePointer(file.get(), 0, nullptr, FILE_END);
  SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN);
  if (size == INVALID_SET_FILE_POINTER) return std::string();
  std::string text(size, '\0');
  DWORD read = 0;
  if (size > 0 && !ReadFile(file.get(), text.data(), size, &read, nullptr)) read = 0;
  text.resize(read);
  return text;
}

FlowActions SystemActions() {
  FlowActions actions;
  actions.rulesResource = RulesResource;
  actions.readFile = ReadWholeFile;
  actions.copyFiles = [](script::InstallState& state, copyfiles::Progress& progress) {
    copyfiles::CopyFiles(state.SrcDir, state.DstDir, state.FileList, progress);
  };
  actions.createDesktopLink = [](const std::string& target) {
    return shell::CreateDesktopLink(target);
  };
  actions.startAndWait = [](const std::string& path) { return shell::StartAndWait(path); };
  return actions;
}

// A run with switches: its report goes to the log file when one is asked
// for, and its exit code tells how it ended. Unattended, nothing is ever
// shown: not our message boxes, and not the system's own boxes for a
// drive without a disk.
int RunWithSwitches(const CommandLine& switches, const std::string& title) {
  const bool silent = switches.silent;
  if (silent) SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  auto tell = [&](const std::string& message) {
    if (!silent) {
      MessageBoxA(nullptr, WithFullStop(message).c_str(), title.c_str(), MB_OK | MB_ICONERROR);
    }
  };
  LogFile log;
  if (switches.logFile) {
    std::string error;
    if (!log.Open(*switches.logFile, error)) {
      tell(error);
      return static_cast<int>(ExitCode::LogFailed);
    }
  }
  Report report([&log](const std::string& line) { log.Write(line); });
  report.Begin(GetCommandLineA());
  if (!switches.unknown.empty()) {
    std::string message = kUnknownSwitchText;
    for (const std::string& arg : switches.unknown) message += " " + arg;
    report.Failed(ExitCode::BadCommandLine, message);
    tell(message + "\r\n" + kSwitchesText);
    report.End();
    return static_cast<int>(report.Result());
  }

  win::ComApartment com;
  script::InstallState state;
  FlowActions actions = SystemActions();
  actions.destination = switches.destination;
  actions.report = &report;
  if (silent) {
    RunUnattended(state, actions);
  } else {
    RunMainForm(state, actions, title);
  }
  report.End();
  return static_cast<int>(report.Result());
}

}  // namespace

void RestrictDllSearch() {
  // Found at run time: systems without the call (before the 2011 loader
  // update) still run, and at least lose the current folder from the
  // search.
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  auto setDefault = kernel ? reinterpret_cast<SetDefaultDllDirectoriesFn>(reinterpret_cast<void*>(
                                 GetProcAddress(kernel, "SetDefaultDllDirectories")))
                           : nullptr;
  if (!setDefault || !setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    SetDllDirectoryA("");
  }
}

int RunApplication() {
  const std::string title = ApplicationTitle(win::ModuleFileName());
  const CommandLine switches = ParseCommandLine(GetCommandLineA());
  if (switches.given) return RunWithSwitches(switches, title);

  win::ComApartment com;
  // Declared after COM so it is released before COM goes.
  script::InstallState state;
  const FlowActions actions = SystemActions();
  RunMainForm(state, actions, title);
  return 0;
}

}  // namespace wizard
