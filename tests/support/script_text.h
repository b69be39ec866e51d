// Scripts in tests are written with "\n" for readability and turned into
// the CR LF form the wizard reads.
#pragma once

#include <string>

#include "script/install_state.h"

namespace testing_support {

inline std::string Crlf(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += "\r\n";
    else out += c;
  }
  return out;
}

// The state the wizard starts reading `text` from.
inline script::InstallState Fresh(const std::string& text) {
  script::InstallState st;
  st.RuleText = text;
  st.RuleLine = 1;
  return st;
}

}  // namespace testing_support
