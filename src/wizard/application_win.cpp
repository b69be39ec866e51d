// The application layer: safe start, COM around the window's run, and the
// system work that the wizard's handlers call.
#include <windows.h>
#include <objbase.h>

#include <optional>
#include <string>

#include "errors.h"
#include "wizard/app_text.h"
#include "wizard/application.h"
#include "wizard/flow.h"
#include "wizard/main_form.h"

#if INSTALL_HAVE_COPYFILES
#include "copy/copy_engine.h"
#include "copy/payload_store.h"
#endif
#if INSTALL_HAVE_SHELL
#include "shell/run_wait.h"
#include "shell/shell_link.h"
#endif

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

namespace wizard {
namespace {

class ComApartment {
 public:
  ComApartment() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComApartment() {
    if (ok_) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool ok_;
};

class FileHandle {
 public:
  explicit FileHandle(HANDLE h) : h_(h) {}
  ~FileHandle() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

std::string ModuleFileName() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    DWORD got = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (got < path.size()) {
      path.resize(got);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::optional<std::string> RulesResource() {
#if INSTALL_HAVE_COPYFILES
  std::optional<copyfiles::Payload> payload = copyfiles::FindPayload("RULES");
  if (!payload) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(payload->data), payload->size);
#else
  // The type is the name "RT_RCDATA", not the numeric type.
  HRSRC found = FindResourceA(nullptr, "RULES", "RT_RCDATA");
  if (!found) return std::nullopt;
  HGLOBAL loaded = LoadResource(nullptr, found);
  const DWORD size = SizeofResource(nullptr, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes || size == 0) return std::string();
  return std::string(static_cast<const char*>(bytes), size);
#endif
}

// Nothing here is reported: a script file that exists but cannot be read
// counts as an empty script.
std::optional<std::string> ReadWholeFile(const std::string& name) {
  const DWORD attributes = GetFileAttributesA(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return std::nullopt;
  }
  FileHandle file(CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return std::string();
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
#if INSTALL_HAVE_COPYFILES
  actions.copyFiles = [](script::InstallState& state, WindowOps& window) {
    copyfiles::CopyFiles(state, window);
  };
#else
  actions.copyFiles = [](script::InstallState&, WindowOps&) {
    throw install::Error("This build has no copy engine");
  };
#endif
#if INSTALL_HAVE_SHELL
  actions.createDesktopLink = [](const std::string& target) { shell::CreateDesktopLink(target); };
  actions.startAndWait = [](const std::string& path) { shell::StartAndWait(path); };
#else
  actions.createDesktopLink = [](const std::string&) {
    throw install::Error("This build has no shortcut maker");
  };
  actions.startAndWait = [](const std::string&) {
    throw install::Error("This build cannot start programs");
  };
#endif
  return actions;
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
  ComApartment com;
  // Declared after COM so it is released before COM goes.
  script::InstallState state;
  const FlowActions actions = SystemActions();
  RunMainForm(state, actions, ApplicationTitle(ModuleFileName()));
  return 0;
}

}  // namespace wizard
