#include "win/resource.h"

#include <windows.h>

namespace win {

// Nothing is ever freed: a module's resources live as long as the module.
std::optional<ResourceBytes> FindOwnResource(const char* typeName, const std::string& name) {
  HMODULE self = GetModuleHandleA(nullptr);
  HRSRC info = FindResourceA(self, name.c_str(), typeName);
  if (!info) return std::nullopt;
  HGLOBAL loaded = LoadResource(self, info);
  if (!loaded) return std::nullopt;
  const void* bytes = LockResource(loaded);
  const DWORD size = SizeofResource(self, info);
  if (!bytes && size) return std::nullopt;
  return ResourceBytes{static_cast<const unsigned char*>(bytes), static_cast<size_t>(size)};
}

}  // namespace win
