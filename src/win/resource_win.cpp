#include "win/resource.h"

#include <windows.h>

#include <new>

#include "win/system_error.h"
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

// What the enumeration callbacks gather. No exception may leave a
// callback (the system's frames lie between it and any handler), so each
// catches what it can meet, keeps that it failed and stops the listing.
struct Listing {
  bool (*wanted)(const std::string&);
  std::vector<std::wstring> types;
  std::vector<OwnResource> leaves;
  OwnResource current;
  bool failed = false;
};

BOOL CALLBACK OnLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param) noexcept {
  auto* l = reinterpret_cast<Listing*>(param);
  try {
    l->leaves.push_back(l->current);
    l->leaves.back().language = language;
    return TRUE;
  } catch (...) {
    l->failed = true;
    return FALSE;
  }
}

BOOL CALLBACK OnName(HMODULE self, LPCWSTR type, LPWSTR name, LONG_PTR param) noexcept {
  auto* l = reinterpret_cast<Listing*>(param);
  try {
    OwnResource r;
    r.type = l->current.type;
    if (IS_INTRESOURCE(name)) {
      r.numeric = true;
      r.id = static_cast<uint32_t>(reinterpret_cast<ULONG_PTR>(name));
    } else {
      r.name = Utf8(name);
    }
    l->current = r;
    const size_t before = l->leaves.size();
    EnumResourceLanguagesW(self, type, name, OnLanguage, param);
    // A name whose languages cannot be listed still counts, once.
    if (!l->failed && l->leaves.size() == before) l->leaves.push_back(r);
    return l->failed ? FALSE : TRUE;
  } catch (...) {
    l->failed = true;
    return FALSE;
  }
}

BOOL CALLBACK OnType(HMODULE, LPWSTR type, LONG_PTR param) noexcept {
  auto* l = reinterpret_cast<Listing*>(param);
  try {
    if (!IS_INTRESOURCE(type) && l->wanted(Utf8(type))) l->types.emplace_back(type);
    return TRUE;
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

namespace {

// A module loaded as data only, for its resources; our own needs no
// loading.
class DataModule {
 public:
  explicit DataModule(const std::string& path)
      : module_(path.empty() ? GetModuleHandleW(nullptr)
                             : LoadLibraryExW(Wide(path), nullptr,
                                              LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)),
        loaded_(!path.empty()) {
    if (!module_) ThrowLastError("не удалось открыть", path);
  }
  ~DataModule() {
    if (loaded_) FreeLibrary(module_);
  }
  DataModule(const DataModule&) = delete;
  DataModule& operator=(const DataModule&) = delete;
  HMODULE get() const { return module_; }

 private:
  HMODULE module_;
  bool loaded_;
};

}  // namespace

std::vector<OwnResource> ListOwnResources(bool (*wanted)(const std::string& typeName),
                                          const std::string& modulePath,
                                          std::vector<std::string>* types) {
  DataModule module(modulePath);
  HMODULE self = module.get();
  Listing l;
  l.wanted = wanted;
  // An executable without resources has no types to list: that is an
  // empty list, not a failure.
  SetLastError(ERROR_SUCCESS);
  if (!EnumResourceTypesW(self, OnType, reinterpret_cast<LONG_PTR>(&l)) && !l.failed) {
    const DWORD e = GetLastError();
    if (e != ERROR_SUCCESS && e != ERROR_RESOURCE_DATA_NOT_FOUND && e != ERROR_RESOURCE_TYPE_NOT_FOUND)
      ThrowLastError("не удалось перечислить ресурсы", "установщика");
  }
  for (const std::wstring& type : l.types) {
    if (l.failed) break;
    l.current = OwnResource{};
    l.current.type = Utf8(type.c_str());
    if (types) types->push_back(l.current.type);
    EnumResourceNamesW(self, type.c_str(), OnName, reinterpret_cast<LONG_PTR>(&l));
  }
  if (l.failed) throw std::bad_alloc();
  return l.leaves;
}

}  // namespace win
