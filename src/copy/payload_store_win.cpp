#include <windows.h>

#include "copy/payload_store.h"

namespace copyfiles {

// The type is the string "RT_RCDATA", deliberately not MAKEINTRESOURCE(10):
// that is how the payloads have always been stored, and the numeric type
// holds other people's entries. Nothing is ever freed: a module's resources
// live as long as the module.
std::optional<Payload> FindPayload(const std::string& name) {
  HMODULE self = GetModuleHandleA(nullptr);
  HRSRC info = FindResourceA(self, name.c_str(), "RT_RCDATA");
  if (!info) return std::nullopt;
  HGLOBAL loaded = LoadResource(self, info);
  if (!loaded) return std::nullopt;
  const void* bytes = LockResource(loaded);
  DWORD size = SizeofResource(self, info);
  if (!bytes && size) return std::nullopt;
  return Payload{static_cast<const unsigned char*>(bytes), static_cast<size_t>(size)};
}

}  // namespace copyfiles
