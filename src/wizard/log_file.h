// The log of a run started with /LOG=FILE: each line appended at once, in
// UTF-8, after the local time, so a deployment tool can read it while the
// installer runs and finds every line up to a crash.
#pragma once

#include <string>

#include "win/scoped.h"

namespace wizard {

class LogFile {
 public:
  // False when the file cannot be opened for appending; the system's
  // reason is in `error`.
  bool Open(const std::string& name, std::string& error);
  // `line` is in the ANSI code page, without its line end.
  void Write(const std::string& line);

 private:
  win::Handle file_;
};

}  // namespace wizard
