#include "copy/store_check.h"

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

void StoreCheck::Number(uint32_t id) {
  EndName();
  if (Found()) return;
  fault_.kind = StoreFault::Kind::Numeric;
  fault_.id = id;
  fault_.name = "#" + std::to_string(static_cast<int>(id));
}

// A name told again is the same name in another directory, or the same
// letters in another case; a name is held in upper case only.
void StoreCheck::Name(const std::string& utf8) {
  EndName();
  if (Found()) return;
  const std::string upper = Upper(utf8);
  again_ = !name_.empty() && upper == name_;
  if (again_ && upper != utf8) {
    fault_.kind = StoreFault::Kind::TwoCases;
    fault_.name = name_;
    fault_.otherName = utf8;
    return;
  }
  if (upper != utf8) {
    fault_.kind = StoreFault::Kind::Case;
    fault_.name = utf8;
    return;
  }
  name_ = utf8;
  told_ = true;
  languages_ = again_ ? 1 : 0;
}

void StoreCheck::Language(uint16_t language) {
  if (Found() || !told_) return;
  if (languages_++ == 0) {
    language_ = language;
    return;
  }
  fault_.kind = StoreFault::Kind::TwoLanguages;
  fault_.name = name_;
  fault_.language = language_ < language ? language_ : language;
  fault_.otherLanguage = language_ < language ? language : language_;
}

// A name in one language only, not the packager's.
void StoreCheck::EndName() {
  if (!Found() && told_ && !again_ && language_ != kStoreLanguage) {
    fault_.kind = StoreFault::Kind::Language;
    fault_.name = name_;
    fault_.language = language_;
  }
  told_ = false;
}

const StoreFault& StoreCheck::Finish() {
  EndName();
  return fault_;
}

// Short: the installer carries this code, and every phrase costs its
// download bytes. The resource is named; `mkinstall list` tells the rest.
std::string StoreFaultText(const StoreFault& f) {
  if (f.kind == StoreFault::Kind::None) return {};
  return std::string(kStoreAmbiguous) + ": " + kResource + " " + f.name;
}

}  // namespace copy
