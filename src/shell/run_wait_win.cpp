// Running a program of the script and waiting for it to end.
#include <windows.h>

#include <string>

#include "shell/run_wait.h"
#include "shell/texts.h"
#include "win/scoped.h"
#include "win/system_error.h"

namespace shell {

unsigned long StartAndWait(const std::string& path) {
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
    throw EStartError(win::ErrorText(kCannotStartText, "\"" + path + "\"", GetLastError()));
  }
  win::Handle processHandle(process.hProcess);
  win::Handle threadHandle(process.hThread);
  WaitForSingleObject(processHandle.get(), INFINITE);
  DWORD code = 0;
  if (!GetExitCodeProcess(processHandle.get(), &code)) code = 0;
  return code;
}

}  // namespace shell
