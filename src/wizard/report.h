// The account of a run started with switches: one line per action for
// the log, and the process's exit code, which deployment tools read.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "script/interpreter.h"

namespace wizard {

// Distinct for each way a run can end, so a deployment tool can tell them
// apart without reading the log.
enum class ExitCode : int {
  Completed = 0,       // the whole script ran: the closing page was reached
  Closed = 1,          // the window was closed before the end, nothing failed
  BadCommandLine = 2,  // a switch that the installer does not know
  NoScript = 3,        // no script, or one that opens no page
  CopyFailed = 4,
  ShortcutFailed = 5,
  StartFailed = 6,
  LogFailed = 7,       // the log file asked for cannot be written
};

// Every exit code in order, with what it means, for the packager to print.
struct ExitCodeMeaning {
  ExitCode code;
  const char* meaning;
};
extern const ExitCodeMeaning kExitCodeMeanings[8];

class Report {
 public:
  // Takes each line, UTF-8 like every text inside, without its line end.
  using LineSink = std::function<void(const std::string& line)>;

  explicit Report(LineSink sink = nullptr) : sink_(std::move(sink)) {}

  void Begin(const std::string& commandLine);
  // A page set up; `detail` is the destination folder of a destination
  // page, the program of a start page.
  void Page(script::PageKind kind, const std::string& detail);
  void Wrote(const std::string& path, uint64_t size);
  void Shortcut(const std::string& linkPath, const std::string& target);
  void Started(const std::string& path, unsigned long exitCode);
  // A step that failed, with the message the user would have seen.
  void Failed(ExitCode code, const std::string& message);
  // The user stopped the copy: the run ends as a window closed before the
  // end.
  void Stopped();
  // A line of the uninstaller's own: what it removed or kept.
  void Note(const std::string& text) { Line(text); }
  // The uninstaller did all it was asked: the run ends with 0.
  void Finished() { completed_ = true; }
  // The last line: the exit code the run ends with.
  void End();

  // Reaching the closing page wins over earlier failures (a second Next
  // that worked); otherwise the last failure, or the early close.
  ExitCode Result() const;
  bool HasFailed() const { return failure_.has_value(); }

 private:
  void Line(const std::string& text);

  LineSink sink_;
  bool completed_ = false;
  std::optional<ExitCode> failure_;
};

}  // namespace wizard
