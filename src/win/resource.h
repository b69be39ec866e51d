// Resources of the installer's own executable.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace win {

// Read-only bytes that stay valid for the life of the process.
struct ResourceBytes {
  const unsigned char* data;
  size_t size;
};

// The resource of that type name and name (UTF-8) in our own executable
// (any language), or nullopt when there is none. Both are names, never
// numbers.
std::optional<ResourceBytes> FindOwnResource(const char* typeName, const std::string& name);

}  // namespace win
