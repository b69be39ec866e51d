// The system's own words for an error code.
#pragma once

#include <cstdint>
#include <string>

namespace shell {

// The system's message for `code` in the ANSI code page, without the
// closing full stop and line break (the message box adds its own), or
// empty text when the system has none.
std::string SystemMessage(uint32_t code);

}  // namespace shell
