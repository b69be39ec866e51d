// Bytes as a failing test shows them: hexadecimal pairs, cut after
// `limit` bytes with the whole size said.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

inline std::string Hex(const std::vector<uint8_t>& b, size_t limit = 64) {
  std::string s;
  char buf[4];
  for (size_t i = 0; i < b.size() && i < limit; ++i) {
    std::snprintf(buf, sizeof buf, "%02X ", b[i]);
    s += buf;
  }
  if (b.size() > limit) s += "... (" + std::to_string(b.size()) + " bytes)";
  return s;
}

}  // namespace testsupport
