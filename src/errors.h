// The root of the installer's exceptions, and the one form in which a
// failure of the system is told. Messages are UTF-8, like every text
// inside the installer, ready for a message box; the application catches
// at its boundary and shows what() with the closing full stop.
#pragma once

#include <stdexcept>
#include <string>

namespace install {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "<action> <subject>: <reason>", the reason tidied; without a reason,
// "<action> <subject>".
std::string FailureText(const std::string& action, const std::string& subject,
                        const std::string& reason);

// A system's message made fit to follow a colon: no trailing line break,
// blanks or full stop (the message box adds the stop at the very end).
std::string TidyReason(std::string reason);

}  // namespace install
