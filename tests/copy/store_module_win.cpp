// A program with a crafted store of its own (CMakeLists.txt): the
// installer's check, run on it, must find a fault that names the resource
// STORE_WANT_WORDS (STORE_WANT_KIND 1) or the number STORE_WANT_WORDS (2),
// or none (0).
#include <string>

#include "copy/copy_texts.h"
#include "copy/payload_store.h"

int main() {
  const std::string fault = copy::OwnStoreFault();
  if (STORE_WANT_KIND == 0) return fault.empty() ? 0 : 1;
  const std::string want = std::string(copy::kStoreAmbiguous) + ": " + copy::kResource + " " +
                          (STORE_WANT_KIND == 2 ? "#" : "") + STORE_WANT_WORDS;
  const bool ok = fault == want;
  return ok ? 0 : 1;
}
