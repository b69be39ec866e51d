/*
 * Looks up single payloads in the running executable's resources, and lists those same resources
 * through a StoreCheck to find a store that could be read two ways.
 */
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

std::string OwnStoreFault() {
  StoreCheck check;
  const win::ResourceListener listener{
      &check,
      [](void* c, const std::string* name, uint32_t id) {
        if (name)
          static_cast<StoreCheck*>(c)->Name(*name);
        else
          static_cast<StoreCheck*>(c)->Number(id);
      },
      [](void* c, uint16_t language) { static_cast<StoreCheck*>(c)->Language(language); }};
  win::ListOwnResources(kStoreType, listener);
  // Finish also closes the last name told, so it must follow the listing.
  return StoreFaultText(check.Finish());
}

}  // namespace copy
