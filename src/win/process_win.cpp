#include "win/process.h"

#include <windows.h>

#include <vector>

#include "win/dynamic_calls.h"
#include "win/text.h"

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

namespace win {

bool Process::Start(const std::string& path, const std::string& folder,
                    const std::string& arguments) {
  SECURITY_ATTRIBUTES processAttributes{};
  processAttributes.nLength = sizeof processAttributes;
  processAttributes.lpSecurityDescriptor = nullptr;
  processAttributes.bInheritHandle = TRUE;
  SECURITY_ATTRIBUTES threadAttributes = processAttributes;

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // An empty folder text would make the system refuse the start
  // (ERROR_DIRECTORY); no folder at all keeps ours.
  const Wide wideFolder(folder);
  const wchar_t* folderArg = folder.empty() ? nullptr : wideFolder.c_str();
  Wide commandLine("\"" + path + "\" " + arguments);
  if (!CreateProcessW(Wide(path), arguments.empty() ? nullptr : commandLine.data(),
                      &processAttributes, &threadAttributes, TRUE,
                      NORMAL_PRIORITY_CLASS, nullptr, folderArg, &startup, &process)) {
    return false;
  }
  process_ = Handle(process.hProcess);
  thread_ = Handle(process.hThread);
  return true;
}

std::optional<unsigned long> Process::Wait(const std::function<void()>& whileWaiting) {
  HANDLE process = process_.get();
  for (;;) {
    if (!whileWaiting) {
      if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0) return std::nullopt;
      break;
    }
    // MWMO_INPUTAVAILABLE: input that came before the wait and was only
    // looked at, not taken, still wakes it, so none is left lying.
    const DWORD woke =
        MsgWaitForMultipleObjectsEx(1, &process, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woke == WAIT_OBJECT_0) break;
    if (woke != WAIT_OBJECT_0 + 1) return std::nullopt;
    whileWaiting();
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(process_.get(), &code)) return std::nullopt;
  return code;
}

HINSTANCE ThisModule() { return GetModuleHandleW(nullptr); }

std::string CommandLine() { return Utf8(GetCommandLineW()); }

std::string ModuleFileName() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD got = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (got < path.size()) return Utf8(path.data(), static_cast<int>(got));
    path.resize(path.size() * 2);
  }
}

uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

std::string ExpandEnvironment(const std::string& text) {
  // The call takes no more than 32K characters either way, so one call
  // with a buffer of that size does. A text it cannot expand stays as
  // written: nothing expanded is better than a folder cut short.
  std::vector<wchar_t> expanded(32 * 1024);
  const DWORD got =
      ExpandEnvironmentStringsW(Wide(text), expanded.data(), static_cast<DWORD>(expanded.size()));
  if (got == 0 || got > expanded.size()) return text;
  return Utf8(expanded.data(), static_cast<int>(got) - 1);
}

void HideCriticalErrorBoxes() { SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX); }

void RestrictDllSearch() {
  // Systems without the call (before the 2011 loader update) still run,
  // and at least lose the current folder from the search. Should even
  // that fail, the installer runs with the system's default search: there
  // is no one to tell yet and nothing better to do.
  const auto setDefault = Dynamic().SetDefaultDllDirectories;
  if (!setDefault || !setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) SetDllDirectoryW(L"");
}

}  // namespace win
