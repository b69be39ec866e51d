// The root of the installer's exceptions, and the one form in which a
// failure of the system is told. Messages are UTF-8, like every text
// inside the installer, ready for a message box; the application catches
// at its boundary and shows what() with the closing full stop.
#pragma once

#include <exception>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace install {

// Not a std::runtime_error: that class keeps its text in the library's
// older string type, and with it comes a second whole string
// implementation (some 45 KB of every installer). The text is shared, so
// copying an error never allocates and never throws, as for the
// standard's own exceptions.
class Error : public std::exception {
 public:
  explicit Error(const std::string& message) : text_(std::make_shared<const std::string>(message)) {}
  explicit Error(const char* message) : text_(std::make_shared<const std::string>(message)) {}
  const char* what() const noexcept override { return text_->c_str(); }

 private:
  std::shared_ptr<const std::string> text_;
};

// The pieces one after another in one string grown once: a chain of +
// makes a temporary, and its clean-up on an exception's way, per piece,
// which in the texts of failures and of the log added up to kilobytes of
// every installer.
std::string Joined(std::initializer_list<std::string_view> pieces);

// "<action> <subject>: <reason>", the reason tidied; without a reason,
// "<action> <subject>".
std::string FailureText(const std::string& action, const std::string& subject,
                        const std::string& reason);

// A system's message made fit to follow a colon: no trailing line break,
// blanks or full stop (the message box adds the stop at the very end).
std::string TidyReason(std::string reason);

}  // namespace install
