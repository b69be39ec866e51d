// Running a program of the script and waiting until it ends.
#pragma once

#include <functional>
#include <string>

#include "errors.h"

namespace shell {

// A program that could not be started; the text names the program and
// gives the system's reason.
class StartError : public install::Error {
 public:
  using install::Error::Error;
};

// The folder part of a path: its text up to and including the last
// backslash or colon; empty when there is none.
std::string FolderPart(const std::string& path);

// Runs the program at `path` (taken whole, no arguments) in its
// own folder and waits for it without a time limit, calling whileWaiting
// each time the thread's windows have input or messages waiting. Throws
// StartError when it cannot be started; returns the program's exit code.
unsigned long StartAndWait(const std::string& path,
                           const std::function<void()>& whileWaiting = nullptr);

}  // namespace shell
