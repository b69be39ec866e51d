// The root of the installer's exceptions. Messages are 8-bit text in the
// ANSI code page (CP1251), ready for a message box; the application layer
// catches at its boundary and shows what() with the closing full stop.
#pragma once

#include <stdexcept>
#include <string>

namespace install {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace install
