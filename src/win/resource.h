// Resources of the installer's own executable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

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

// Told of the leaves under one resource type of our own executable, in
// the system's order: each name (UTF-8; a number is null `name` with its
// `id`), then its languages. Plain functions with the caller's context:
// the installer carries this code, and a class with virtual functions
// costs more of it.
struct ResourceListener {
  void* context;
  void (*name)(void* context, const std::string* name, uint32_t id);
  void (*language)(void* context, uint16_t language);
};

// Every leaf under the type of that name. Throws std::bad_alloc when the
// listener could not take one.
void ListOwnResources(const char* typeName, const ResourceListener& listener);

}  // namespace win
