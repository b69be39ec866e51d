// Running a program of the script and waiting for it to end.
#include <windows.h>

#include <string>

#include "shell/run_wait.h"
#include "shell/system_text.h"
#include "shell/texts.h"

namespace shell {

namespace {

// A kernel handle that is closed when it goes.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (h_ != nullptr) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE Get() const { return h_; }

 private:
  HANDLE h_;
};

// "код ошибки"
constexpr char kErrorCodeText[] = "\xEA\xEE\xE4 \xEE\xF8\xE8\xE1\xEA\xE8";

std::string CannotStartMessage(const std::string& path, DWORD error) {
  std::string reason = SystemMessage(error);
  if (reason.empty()) reason = std::string(kErrorCodeText) + " " + std::to_string(error);
  // Some of the system's texts leave a place for the file ("... for %1").
  auto place = reason.find("%1");
  if (place != std::string::npos) reason.replace(place, 2, path);
  return std::string(kCannotStartText) + " \"" + path + "\": " + reason;
}

}  // namespace

void StartAndWait(const std::string& path) {
  // The whole path names the file, so a path with spaces needs no quotes;
  // there is no command line, so the program gets no arguments.
  TAChar applicationName = StrToAChar(path);
  // The program starts in its own folder. A bare file name has no folder
  // part, and an empty folder text makes the system refuse the start
  // (ERROR_DIRECTORY) although the program is right there; no folder at
  // all keeps ours, which is where a bare name was found.
  TAChar currentFolder = StrToAChar(FolderPart(path));
  const char* folderArg = currentFolder.size() > 1 ? currentFolder.data() : nullptr;

  SECURITY_ATTRIBUTES processAttributes{};
  processAttributes.nLength = sizeof processAttributes;
  processAttributes.lpSecurityDescriptor = nullptr;
  processAttributes.bInheritHandle = TRUE;
  SECURITY_ATTRIBUTES threadAttributes = processAttributes;

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};

  if (!CreateProcessA(applicationName.data(), nullptr, &processAttributes, &threadAttributes,
                      TRUE, NORMAL_PRIORITY_CLASS, nullptr, folderArg, &startup,
                      &process)) {
    // Skipping it quietly would let the wizard go on as if the program
    // had run; the user is told instead and stays on the page.
    throw EStartError(CannotStartMessage(path, GetLastError()));
  }
  Handle processHandle(process.hProcess);
  Handle threadHandle(process.hThread);
  WaitForSingleObject(processHandle.Get(), INFINITE);
}

}  // namespace shell
