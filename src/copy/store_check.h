// One store, one reading. Windows finds a resource by its name whatever
// the case and, asked for no language, in a language of its own choosing;
// a reader that takes another one (mkinstall's list, an older loader)
// would vouch for bytes that never run. So the installer reads the store
// only in the language the packager writes, and it, list and extract all
// refuse a store that any two readers could read differently: a name held
// twice (in two languages, or in two cases), a name not in the packager's
// language or case, a resource under a number, the type's name in
// another case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace copy {

// One leaf of the executable's resources under a type named like the
// store's: its type's name, its own name (UTF-8) or number, its language.
struct StoreEntry {
  std::string type;
  bool numeric = false;
  uint32_t id = 0;
  std::string name;
  uint16_t language = 0;
};

struct StoreFault {
  enum class Kind {
    None,
    TypeCase,      // a type that is the store's in another case (`type`)
    Numeric,       // a resource under a number (`id`)
    Language,      // not in the packager's language (`name`, `language`)
    TwoLanguages,  // in two languages (`name`, `language`, `otherLanguage`)
    Case,          // not in upper case, as the packager writes (`name`)
    TwoCases,      // in two cases (`name`, `otherName`)
  };
  Kind kind = Kind::None;
  std::string type, name, otherName;
  uint32_t id = 0;
  uint16_t language = 0, otherLanguage = 0;
};

// The first fault, in the entries' order; Kind::None when every reader
// reads the store alike. `types`: every resource type whose name is the
// store's in any case (a type can be there without a leaf a reader finds
// in it); `entries`: every leaf under them. Two languages are told in
// ascending order.
StoreFault FindStoreFault(const std::vector<std::string>& types,
                          const std::vector<StoreEntry>& entries);

// Whether a resource type's name is the store's in any case.
bool IsStoreType(const std::string& typeName);

// The fault as the installer tells it (Russian, no full stop).
std::string StoreFaultText(const StoreFault& fault);

}  // namespace copy
