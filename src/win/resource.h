// Resources of the installer's own executable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace win {

// Read-only bytes that stay valid for the life of the process.
struct ResourceBytes {
  const unsigned char* data;
  size_t size;
};

// The resource of that type name and name (UTF-8) in our own executable,
// in any language, or nullopt when there is none. Both are names, never
// numbers.
std::optional<ResourceBytes> FindOwnResource(const char* typeName, const std::string& name);
// The same in that one language only.
std::optional<ResourceBytes> FindOwnResource(const char* typeName, const std::string& name,
                                             uint16_t language);

// One leaf of our own resources: its type's name, its name (UTF-8, or a
// number), its language.
struct OwnResource {
  std::string type;
  bool numeric = false;
  uint32_t id = 0;
  std::string name;
  uint16_t language = 0;
};

// Every leaf under each string-named type for which `wanted` (given the
// type's name, UTF-8) says yes, in the system's order: of our own
// executable, or of the module at `modulePath` (loaded as data only).
// Throws the system's error when the list cannot be read.
// `types`, when given, gets the names of those types.
std::vector<OwnResource> ListOwnResources(bool (*wanted)(const std::string& typeName),
                                          const std::string& modulePath = {},
                                          std::vector<std::string>* types = nullptr);

}  // namespace win
