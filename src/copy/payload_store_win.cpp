#include "copy/payload_store.h"
#include "copy/store_check.h"
#include "copy/store_names.h"
#include "win/resource.h"

namespace copy {

std::optional<Payload> FindPayload(const std::string& name) {
  std::optional<win::ResourceBytes> r = win::FindOwnResource(kStoreType, name, kStoreLanguage);
  if (!r) return std::nullopt;
  return Payload{r->data, r->size};
}

std::string OwnStoreFault(const std::string& modulePath) {
  std::vector<StoreEntry> entries;
  std::vector<std::string> types;
  for (const win::OwnResource& r : win::ListOwnResources(IsStoreType, modulePath, &types))
    entries.push_back(StoreEntry{r.type, r.numeric, r.id, r.name, r.language});
  return StoreFaultText(FindStoreFault(types, entries));
}

}  // namespace copy
