#include "wizard/log_file.h"

#include "win/clock.h"
#include "win/file.h"
#include "win/system_error.h"
#include "wizard/texts.h"

namespace wizard {
namespace {

void TwoDigits(std::string& out, unsigned value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

std::string LocalTimeStamp() {
  const win::LocalTime t = win::LocalNow();
  std::string s = std::to_string(t.year) + "-";
  TwoDigits(s, t.month);
  s += '-';
  TwoDigits(s, t.day);
  s += ' ';
  TwoDigits(s, t.hour);
  s += ':';
  TwoDigits(s, t.minute);
  s += ':';
  TwoDigits(s, t.second);
  return s;
}

}  // namespace

// Appending only, so two runs that log to the same file never write over
// each other's lines; others may read it meanwhile.
LogFile::LogFile(const std::string& name) {
  if (!file_.OpenAppend(name)) win::ThrowLastError(kCannotOpenLogText, "\"" + name + "\"");
}

void LogFile::Write(const std::string& line) {
  // Written through at once, not kept in a buffer of ours.
  const std::string text = LocalTimeStamp() + " " + line + "\r\n";
  if (!file_.Write(text.data(), text.size())) {
    // The line is lost, and the run goes on: the log reports on the
    // install, which matters more than its report, and there is no sound
    // way left to say so. The log is what failed, /S promises no box, and
    // the exit code tells how the install ended, which a deployment tool
    // acts on: a good install must not read as a failed one. The next
    // line is tried all the same, so a passing fault (a disk full for a
    // moment) loses only its own lines.
  }
}

}  // namespace wizard
