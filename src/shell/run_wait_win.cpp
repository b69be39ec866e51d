// Running a program of the script and waiting for it to end.
#include <string>

#include "shell/run_wait.h"
#include "shell/texts.h"
#include "win/process.h"
#include "win/system_error.h"

namespace shell {

unsigned long StartAndWait(const std::string& path, const std::function<void()>& whileWaiting) {
  // The program starts in its own folder. A bare file name has no folder
  // part: it keeps ours, which is where a bare name was found.
  win::Process process;
  if (!process.Start(path, FolderPart(path))) {
    // Skipping it quietly would let the wizard go on as if the program
    // had run; the user is told instead and stays on the page.
    win::ThrowLastError<StartError>(kCannotStartText, "\"" + path + "\"");
  }
  // The wait and the exit code can fail only for a handle that lacks its
  // rights, which the one the system gave us for our own start never does;
  // the program has ended or cannot be waited for, so the wizard goes on,
  // and the report tells the code as 0.
  return process.Wait(whileWaiting).value_or(0);
}

}  // namespace shell
