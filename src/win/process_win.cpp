#include "win/process.h"

#include <windows.h>

#include <vector>

#include "win/dynamic_calls.h"
#include "win/text.h"

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

namespace win {

bool Process::Start(const std::string& path, const std::string& folder) {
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
  if (!CreateProcessW(Wide(path), nullptr, &processAttributes, &threadAttributes, TRUE,
                      NORMAL_PRIORITY_CLASS, nullptr, folderArg, &startup, &process)) {
    return false;
  }
  process_ = Handle(process.hProcess);
  thread_ = Handle(process.hThread);
  return true;
}

std::optional<unsigned long> Process::Wait() {
  if (WaitForSingleObject(process_.get(), INFINITE) != WAIT_OBJECT_0) return std::nullopt;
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

std::optional<std::string> EnvironmentVariable(const std::string& name) {
  const Wide wideName(name);
  std::vector<wchar_t> value(MAX_PATH);
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD got =
        GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    // Zero is an empty value as well as an unset one; only the error tells.
    if (got == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    // Too small a buffer: `got` is the size needed, its terminator counted.
    if (got < value.size()) return Utf8(value.data(), static_cast<int>(got));
    value.resize(got);
  }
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
