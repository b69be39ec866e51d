// SHA-256, so a packager can publish the digest of the installer it built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tools {

std::string Sha256Hex(const uint8_t* data, size_t size);

// The same digest of bytes given in pieces.
class Sha256 {
 public:
  void Update(const uint8_t* data, size_t size);
  std::string Hex();  // once, after the last Update

 private:
  uint32_t h_[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  uint8_t block_[64];
  size_t fill_ = 0;
  uint64_t total_ = 0;
};

}  // namespace tools
