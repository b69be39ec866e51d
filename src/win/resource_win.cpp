#include "win/resource.h"

#include <windows.h>

#include "win/text.h"

namespace win {

// Nothing is ever freed: a module's resources live as long as the module.
std::optional<ResourceBytes> FindOwnResource(const char* typeName, const std::string& name) {
  HMODULE self = GetModuleHandleW(nullptr);
  // By its UTF-16 name, which the system upper-cases as the packager did.
  HRSRC info = FindResourceW(self, Wide(name), Wide(typeName));
  if (!info) return std::nullopt;
  HGLOBAL loaded = LoadResource(self, info);
  if (!loaded) return std::nullopt;
  const void* bytes = LockResource(loaded);
  const DWORD size = SizeofResource(self, info);
  if (!bytes && size) return std::nullopt;
  return ResourceBytes{static_cast<const unsigned char*>(bytes), static_cast<size_t>(size)};
}

}  // namespace win
