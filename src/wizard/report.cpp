/*
 * Turns the events of a run into log lines and, beside them, keeps the two facts that decide the
 * exit code: whether the run completed and which failure came last. Page, Failed and Stopped
 * update these before they write their line. End logs what Result makes of them at that moment, so
 * it belongs after every other call.
 */
#include "wizard/report.h"

#include "errors.h"

namespace wizard {

using install::Joined;

const ExitCodeMeaning kExitCodeMeanings[8] = {
    {ExitCode::Completed, "the whole script ran"},
    {ExitCode::Closed, "the window was closed before the end"},
    {ExitCode::BadCommandLine, "a switch the installer does not know"},
    {ExitCode::NoScript, "no script, or a script that opens no page"},
    {ExitCode::CopyFailed, "a file could not be installed"},
    {ExitCode::ShortcutFailed, "the desktop shortcut could not be made"},
    {ExitCode::StartFailed, "the program of a start page could not be started"},
    {ExitCode::LogFailed, "the log file could not be opened"},
};

void Report::Line(const std::string& text) {
  // Without a sink the text is dropped, but the callers' state still changes, so the exit code
  // holds.
  if (sink_) sink_(text);
}

void Report::Begin(const std::string& commandLine) { Line(Joined({"begin ", commandLine})); }

void Report::Page(script::PageKind kind, const std::string& detail) {
  // Not cleared by a later failure: CopyFailed, then the closing page, gives 0, while HasFailed
  // stays true.
  if (kind == script::PageKind::Closing) completed_ = true;
  const char* name = script::PageKindName(kind);
  Line(detail.empty() ? Joined({"page ", name}) : Joined({"page ", name, ": ", detail}));
}

void Report::Wrote(const std::string& path, uint64_t size) {
  Line(Joined({"file ", path, ": ", std::to_string(size), " bytes"}));
}

void Report::Shortcut(const std::string& linkPath, const std::string& target) {
  Line(Joined({"shortcut ", linkPath, " -> ", target}));
}

void Report::Started(const std::string& path, unsigned long exitCode) {
  Line(Joined({"started ", path, ": exit code ", std::to_string(exitCode)}));
}

void Report::Failed(ExitCode code, const std::string& message) {
  // A later failure replaces an earlier one.
  failure_ = code;
  Line(Joined({"error ", std::to_string(static_cast<int>(code)), ": ", message}));
}

void Report::Stopped() {
  failure_ = ExitCode::Closed;
  Line("stopped by the user");
}

void Report::End() { Line(Joined({"end: exit code ", std::to_string(static_cast<int>(Result()))})); }

ExitCode Report::Result() const {
  if (completed_) return ExitCode::Completed;
  return failure_ ? *failure_ : ExitCode::Closed;
}

}  // namespace wizard
