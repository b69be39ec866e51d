#include "win/resource.h"

#include <windows.h>

#include <new>

#include "win/text.h"

namespace win {
namespace {

std::optional<ResourceBytes> Load(HMODULE self, HRSRC info) {
  if (!info) return std::nullopt;
  HGLOBAL loaded = LoadResource(self, info);
  if (!loaded) return std::nullopt;
  const void* bytes = LockResource(loaded);
  const DWORD size = SizeofResource(self, info);
  if (!bytes && size) return std::nullopt;
  return ResourceBytes{static_cast<const unsigned char*>(bytes), static_cast<size_t>(size)};
}

// No exception may leave a callback (the system's frames lie between it
// and any handler): each catches what it can meet, keeps that it failed
// and stops the listing.
struct Listing {
  const ResourceListener& listener;
  bool failed = false;
};

BOOL CALLBACK OnLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param) noexcept {
  auto* l = reinterpret_cast<Listing*>(param);
  try {
    l->listener.language(l->listener.context, language);
    return TRUE;
  } catch (...) {
    l->failed = true;
    return FALSE;
  }
}

BOOL CALLBACK OnName(HMODULE self, LPCWSTR type, LPWSTR name, LONG_PTR param) noexcept {
  auto* l = reinterpret_cast<Listing*>(param);
  try {
    if (IS_INTRESOURCE(name)) {
      l->listener.name(l->listener.context, nullptr,
                       static_cast<uint32_t>(reinterpret_cast<ULONG_PTR>(name)));
    } else {
      const std::string utf8 = Utf8(name);
      l->listener.name(l->listener.context, &utf8, 0);
    }
    EnumResourceLanguagesW(self, type, name, OnLanguage, param);
    return l->failed ? FALSE : TRUE;
  } catch (...) {
    l->failed = true;
    return FALSE;
  }
}

}  // namespace

// Nothing is ever freed: a module's resources live as long as the module.
std::optional<ResourceBytes> FindOwnResource(const char* typeName, const std::string& name) {
  HMODULE self = GetModuleHandleW(nullptr);
  // By its UTF-16 name, which the system upper-cases as the packager did.
  return Load(self, FindResourceW(self, Wide(name), Wide(typeName)));
}

std::optional<ResourceBytes> FindOwnResource(const char* typeName, const std::string& name,
                                             uint16_t language) {
  HMODULE self = GetModuleHandleW(nullptr);
  return Load(self, FindResourceExW(self, Wide(typeName), Wide(name), language));
}

void ListOwnResources(const char* typeName, const ResourceListener& listener) {
  Listing l{listener};
  // A type that is not there has nothing to list: no failure either.
  EnumResourceNamesW(GetModuleHandleW(nullptr), Wide(typeName), OnName, reinterpret_cast<LONG_PTR>(&l));
  if (l.failed) throw std::bad_alloc();
}

}  // namespace win
