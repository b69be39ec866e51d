// The store's type, which only a reader of every type meets (mkinstall):
// apart from the installer's part of the check, which never links it.
#include "copy/store_check.h"
#include "copy/store_names.h"
#include "script/text_case.h"

namespace copy {
namespace {

std::string UpperOf(std::string s) {
  script::UpperInPlace(s);
  return s;
}

}  // namespace

bool IsStoreType(const std::string& typeName) { return UpperOf(typeName) == kStoreType; }

void StoreCheck::Type(const std::string& typeName) {
  if (Found() || typeName == kStoreType) return;
  fault_.kind = StoreFault::Kind::TypeCase;
  fault_.name = typeName;
}

}  // namespace copy
