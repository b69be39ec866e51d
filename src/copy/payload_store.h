// The payloads carried inside the installer's own executable: resources
// under the type *name* "RT_RCDATA" (a string, not the numeric type 10).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace copy {

// Read-only bytes that stay valid for the life of the process.
struct Payload {
  const unsigned char* data;
  size_t size;
};

// The resource of that name in our own executable, or nullopt when there is
// none. The name is looked up as given (script names are already upper case).
std::optional<Payload> FindPayload(const std::string& name);

}  // namespace copy
