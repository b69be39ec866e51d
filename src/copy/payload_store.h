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

// The resource of that name in our own executable, in the one language
// the packager writes, or nullopt when there is none. The name is looked
// up as given (script names are already upper case).
std::optional<Payload> FindPayload(const std::string& name);

// Why our own store could be read otherwise than FindPayload reads it
// (store_check.h), in the installer's words; empty when it cannot. Read
// before the script, so that nothing of a doubtful store is used.
std::string OwnStoreFault();

}  // namespace copy
