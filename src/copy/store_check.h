// One store, one reading. Windows finds a resource by its name whatever
// the case and, asked for no language, in a language of its own choosing;
// a reader that takes another one (mkinstall's list, an older loader)
// would vouch for bytes that never run. So the installer reads the store
// only in the language the packager writes, and it, list and extract all
// refuse a store that any two readers could read differently: a name held
// twice (in two languages, or in two cases), a name not in the packager's
// language or case, a resource under a number, and (list and extract,
// which see every type) the type's name in another case.
#pragma once

#include <cstdint>
#include <string>

namespace copy {

struct StoreFault {
  enum class Kind {
    None,
    TypeCase,      // a type that is the store's in another case (`name`)
    Numeric,       // a resource under a number (`id`; `name` "#5")
    Language,      // not in the packager's language (`name`, `language`)
    TwoLanguages,  // twice, in `language` and `otherLanguage` (ascending)
    Case,          // not in upper case, as the packager writes (`name`)
    TwoCases,      // in two cases (`name`, `otherName`)
  };
  Kind kind = Kind::None;
  std::string name, otherName;
  uint32_t id = 0;
  uint16_t language = 0, otherLanguage = 0;
};

// The store's types and leaves told one at a time, in the order a reader
// lists them (each name, then its languages); the first fault is kept. A
// directory lists its names in order, upper-cased, as the loader's search
// needs them: one name held twice comes twice in a row, which is all the
// check looks at (it keeps no list of names, as the installer carries it:
// mkinstall also refuses a name met twice anywhere).
class StoreCheck {
 public:
  // A resource type whose name is the store's in any case.
  void Type(const std::string& typeName);
  void Name(const std::string& utf8);
  void Number(uint32_t id);
  void Language(uint16_t language);
  // The fault, once everything has been told.
  const StoreFault& Finish();

 private:
  bool Found() const { return fault_.kind != StoreFault::Kind::None; }
  void EndName();

  StoreFault fault_;
  std::string name_;       // the name being told, or the last one
  bool told_ = false;      // a name is being told
  bool again_ = false;     // ... which came just before as well
  int languages_ = 0;      // ... and how many languages it has had
  uint16_t language_ = 0;  // ... its first
};

// Whether a resource type's name is the store's in any case.
bool IsStoreType(const std::string& typeName);

// The fault as the installer tells it (Russian, no full stop).
std::string StoreFaultText(const StoreFault& fault);

}  // namespace copy
