// This process and the programs it starts: its module, command line and
// file name, what it lets the system show and load, and a started program
// waited for.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "win/scoped.h"

namespace win {

// A program started by us.
class Process {
 public:
  // Starts the program at `path`: the whole text names the file, so a
  // path with blanks needs no quotes, and without `arguments` there is no
  // command line, so the program gets none; with them, they follow its
  // quoted name. It runs in `folder`, or in ours when that is empty.
  // False when the system refuses; LastError says why.
  bool Start(const std::string& path, const std::string& folder,
             const std::string& arguments = std::string());

  // Waits for its end, without a time limit, and gives its exit code;
  // nullopt when the system cannot wait for it or cannot say. With
  // whileWaiting, the wait also wakes for this thread's window messages
  // and input, and calls it to handle them.
  std::optional<unsigned long> Wait(const std::function<void()>& whileWaiting = nullptr);

 private:
  Handle process_;
  Handle thread_;
};

// A one-way pipe to a program we start: it gets the writing end (its
// number goes on its command line), we read what it writes.
class ResultPipe {
 public:
  bool Create();
  // The number of the end the started program writes to.
  uintptr_t WritingEnd() const;
  // Once the program has started: our copy of its end closed, the four
  // bytes it writes; nullopt when it ended without writing them.
  std::optional<uint32_t> Read();

 private:
  Handle read_, write_;
};
// Writes a started program's four bytes to the pipe end it was given.
bool WriteResult(uintptr_t writingEnd, uint32_t value) noexcept;

// The module of the running executable, for the window classes and the
// resources of its own.
HINSTANCE ThisModule();
// The whole command line, as the system hands it over (in UTF-16, so a
// folder in any script reaches us whole).
std::string CommandLine();
// The full path of the running executable.
std::string ModuleFileName();
uint32_t CurrentProcessId();

// `text` with each %NAME% of this process's environment replaced by its
// value, as Windows expands it (a name that is not set stays as written).
std::string ExpandEnvironment(const std::string& text);

// The system shows no box of its own for a failure we handle ourselves,
// such as a drive without a disk.
void HideCriticalErrorBoxes();

// DLLs are loaded from the system folder only (on systems that have the
// loader's search flags), else at least not from the current folder.
// Called before anything else, so nothing planted beside a downloaded
// installer is ever loaded.
void RestrictDllSearch();

}  // namespace win
