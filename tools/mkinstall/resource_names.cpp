#include "resource_names.h"

#include "copy/digest.h"
#include "copy/store_names.h"
#include "script/text_case.h"
#include "script/unicode.h"

namespace tools {
namespace {

// Latin letters for the upper-case Cyrillic of CP1251; the hard and soft
// signs have none.
const char* Transliterated(char32_t upper) {
  static const char* const kRussian[32] = {
      "A", "B", "V", "G", "D", "E", "ZH", "Z", "I", "Y", "K", "L", "M", "N", "O", "P",
      "R", "S", "T", "U", "F", "KH", "TS", "CH", "SH", "SHCH", "", "Y", "", "E", "YU", "YA"};
  if (upper >= U'А' && upper <= U'Я') return kRussian[upper - U'А'];
  switch (upper) {
    case U'Ђ': return "DJ";
    case U'Ѓ': return "G";
    case U'Љ': return "LJ";
    case U'Њ': return "NJ";
    case U'Ќ': return "K";
    case U'Ћ': return "C";
    case U'Џ': return "DZ";
    case U'Ў': return "U";
    case U'Ј': return "J";
    case U'Ґ': return "G";
    case U'Ё': return "E";
    case U'Є': return "YE";
    case U'Ї': return "YI";
    case U'І': return "I";
    case U'Ѕ': return "DZ";
    default: return nullptr;
  }
}

// Long enough to tell files apart, short enough to read in `list`'s table.
// The end of a path is kept: that is where the file's own name is.
constexpr size_t kMaxBase = 40;

}  // namespace

ResourceNames::ResourceNames()
    : taken_{copy::kScriptResource, copy::kDigestResource} {}

std::string ResourceNames::For(const std::string& relPath) {
  // Every run of other characters becomes one '_' between words, so
  // "a-b.txt" and "a_b.txt" both make A_B_TXT and the suffix tells them
  // apart.
  std::string base;
  bool gap = false;
  for (size_t i = 0; i < relPath.size();) {
    const script::Utf8Char u = script::DecodeUtf8(relPath, i);
    i += u.length;
    const char32_t c = u.ok ? script::UpperOf(u.c) : 0;
    std::string word;
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) word = static_cast<char>(c);
    else if (const char* t = Transliterated(c)) word = t;
    else gap = true;
    if (word.empty()) continue;
    if (gap && !base.empty()) base += '_';
    gap = false;
    base += word;
  }
  if (base.size() > kMaxBase) {
    base.erase(0, base.size() - kMaxBase);
    base.erase(0, base.find_first_not_of('_'));
  }
  if (base.empty()) base = "FILE";
  // A folder of files that all make one base goes on from the last
  // suffix given, not from _2 every time.
  int& next = next_[base];
  std::string name = next ? base + "_" + std::to_string(next) : base;
  while (!taken_.insert(name).second) {
    next = next ? next + 1 : 2;
    name = base + "_" + std::to_string(next);
  }
  next = next ? next + 1 : 2;
  return name;
}

}  // namespace tools
