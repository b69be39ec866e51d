#include "copy/payload_store.h"
#include "copy/store_names.h"
#include "win/resource.h"

namespace copy {

std::optional<Payload> FindPayload(const std::string& name) {
  std::optional<win::ResourceBytes> r = win::FindOwnResource(kStoreType, name);
  if (!r) return std::nullopt;
  return Payload{r->data, r->size};
}

}  // namespace copy
