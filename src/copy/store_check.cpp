#include "copy/store_check.h"

#include <algorithm>
#include <map>

#include "copy/copy_texts.h"
#include "copy/store_names.h"
#include "script/text_case.h"

namespace copy {
namespace {

std::string Upper(std::string s) {
  script::UpperInPlace(s);
  return s;
}

}  // namespace

bool IsStoreType(const std::string& typeName) { return Upper(typeName) == kStoreType; }

StoreFault FindStoreFault(const std::vector<std::string>& types,
                          const std::vector<StoreEntry>& entries) {
  StoreFault f;
  for (const std::string& type : types) {
    if (type != kStoreType) {
      f.kind = StoreFault::Kind::TypeCase;
      f.type = type;
      return f;
    }
  }
  std::map<std::string, const StoreEntry*> byFold;  // upper-cased name -> first seen
  for (const StoreEntry& e : entries) {
    if (e.type != kStoreType) {
      f.kind = StoreFault::Kind::TypeCase;
      f.type = e.type;
      return f;
    }
    if (e.numeric) {
      f.kind = StoreFault::Kind::Numeric;
      f.id = e.id;
      return f;
    }
    const std::string fold = Upper(e.name);
    auto [known, fresh] = byFold.emplace(fold, &e);
    if (!fresh) {
      f.name = known->second->name;
      if (known->second->name == e.name) {
        f.kind = StoreFault::Kind::TwoLanguages;
        f.language = std::min(known->second->language, e.language);
        f.otherLanguage = std::max(known->second->language, e.language);
      } else {
        f.kind = StoreFault::Kind::TwoCases;
        f.otherName = e.name;
      }
      return f;
    }
  }
  // Each name once: now each in the packager's case and language.
  for (const StoreEntry& e : entries) {
    if (e.name != Upper(e.name)) {
      f.kind = StoreFault::Kind::Case;
      f.name = e.name;
      return f;
    }
    if (e.language != kStoreLanguage) {
      f.kind = StoreFault::Kind::Language;
      f.name = e.name;
      f.language = e.language;
      return f;
    }
  }
  return f;
}

std::string StoreFaultText(const StoreFault& f) {
  std::string text = std::string(kStoreAmbiguous) + ": ";
  switch (f.kind) {
    case StoreFault::Kind::None: return {};
    case StoreFault::Kind::TypeCase: return text + kStoreTypeCase + " " + f.type;
    case StoreFault::Kind::Numeric: return text + kStoreNumeric + " #" + std::to_string(f.id);
    case StoreFault::Kind::Language:
      return text + kResource + " " + f.name + " " + kStoreLanguageText + " " +
             std::to_string(f.language);
    case StoreFault::Kind::TwoLanguages:
      return text + kResource + " " + f.name + " " + kStoreTwoLanguages + " " +
             std::to_string(f.language) + ", " + std::to_string(f.otherLanguage);
    case StoreFault::Kind::Case: return text + kResource + " " + f.name + " " + kStoreCase;
    case StoreFault::Kind::TwoCases:
      return text + kResource + " " + f.name + " " + kStoreTwoCases + " " + f.otherName;
  }
  return text;
}

}  // namespace copy
