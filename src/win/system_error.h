// The system's own words for what went wrong, and the one text in which
// the installer reports a failed call: "<action> <path>: <reason>".
#pragma once

#include <cstdint>
#include <string>

namespace win {

// The system's message for `code` in the ANSI code page, tidied to follow
// a colon, or empty text when the system has none.
std::string SystemMessage(uint32_t code);

// The error text for a system call that failed with `code` while doing
// `action` (CP1251 words) to `path`. Where the system has no message for
// the code, "код ошибки N"; a "%1" in the message stands for the path.
std::string ErrorText(const std::string& action, const std::string& path, uint32_t code);

}  // namespace win
