// How a failed system call becomes an exception: the system's own words
// for what went wrong, the exceptions of this layer, and the two ways in,
// ThrowLastError for a call that sets the thread's last error and CheckHr
// for a COM call's result. A failure reads "<what failed> <subject>:
// <system message>", in UTF-8, ready for the message box and the log.
#pragma once

#include <cstdint>
#include <string>

#include "errors.h"

namespace win {

// A system call that failed, told with its action and subject.
class SystemError : public install::Error {
 public:
  using install::Error::Error;
};

// A registry key or value that the installer needs and cannot read.
class RegistryError : public install::Error {
 public:
  using install::Error::Error;
};

// A failed COM call: the system's message for its code, or "OLE error
// XXXXXXXX" where the system has none.
class ComError : public install::Error {
 public:
  explicit ComError(int32_t code);
  int32_t code() const { return code_; }

 private:
  int32_t code_;
};

// A COM object that lacks an interface we ask it for.
class InterfaceError : public install::Error {
 public:
  InterfaceError() : install::Error("Interface not supported") {}
};

// The system's message for `code`, tidied to follow a colon, or empty
// text when the system has none.
std::string SystemMessage(uint32_t code);

// The error text for a system call that failed with `code` while doing
// `action` to `path`. Where the system has no message for
// the code, "код ошибки N"; a "%1" in the message stands for the path.
std::string ErrorText(const std::string& action, const std::string& path, uint32_t code);

// The calling thread's last error: valid right after the call of this
// layer that said it failed, before any other system call.
uint32_t LastError();

// The code says a file or folder of that name is already there.
bool IsAlreadyExists(uint32_t code);

// The system's code for a path it cannot find (ERROR_PATH_NOT_FOUND),
// for a refusal of ours that the system would have made the same way.
inline constexpr uint32_t kPathNotFound = 3;

// Throws E (SystemError unless the caller's module has its own kind),
// made from ErrorText: the one way a failed call becomes an exception.
template <class E = SystemError>
[[noreturn]] void ThrowError(uint32_t code, const std::string& action, const std::string& subject) {
  throw E(ErrorText(action, subject, code));
}

template <class E = SystemError>
[[noreturn]] void ThrowLastError(const std::string& action, const std::string& subject) {
  ThrowError<E>(LastError(), action, subject);
}

// Throws ComError when `result`, a COM call's HRESULT, says it failed.
void CheckHr(int32_t result);

}  // namespace win
