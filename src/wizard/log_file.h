// The log of a run started with /LOG=FILE: each line appended at once, in
// UTF-8, after the local time, so a deployment tool can read it while the
// installer runs and finds every line up to a crash.
#pragma once

#include <string>

#include "win/file.h"

namespace wizard {

class LogFile {
 public:
  // Opens the file for appending; throws win::SystemError, naming the
  // file and the system's reason, when it cannot.
  explicit LogFile(const std::string& name);
  // `line` is UTF-8, without its line end.
  void Write(const std::string& line);

 private:
  win::File file_;
};

}  // namespace wizard
