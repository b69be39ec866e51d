// SHA-256, so a packager can publish the digest of the installer it built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tools {

std::string Sha256Hex(const uint8_t* data, size_t size);

}  // namespace tools
