#include "resource_names.h"

#include "copy/digest.h"
#include "copy/store_names.h"
#include "script/ansi_case.h"

namespace tools {
namespace {

// Latin letters for the upper-case Cyrillic of CP1251; the hard and soft
// signs have none.
const char* Transliterated(unsigned char upper) {
  static const char* const kRussian[32] = {
      "A", "B", "V", "G", "D", "E", "ZH", "Z", "I", "Y", "K", "L", "M", "N", "O", "P",
      "R", "S", "T", "U", "F", "KH", "TS", "CH", "SH", "SHCH", "", "Y", "", "E", "YU", "YA"};
  if (upper >= 0xC0 && upper <= 0xDF) return kRussian[upper - 0xC0];
  switch (upper) {
    case 0x80: return "DJ";  // Ђ
    case 0x81: return "G";   // Ѓ
    case 0x8A: return "LJ";  // Љ
    case 0x8C: return "NJ";  // Њ
    case 0x8D: return "K";   // Ќ
    case 0x8E: return "C";   // Ћ
    case 0x8F: return "DZ";  // Џ
    case 0xA1: return "U";   // Ў
    case 0xA3: return "J";   // Ј
    case 0xA5: return "G";   // Ґ
    case 0xA8: return "E";   // Ё
    case 0xAA: return "YE";  // Є
    case 0xAF: return "YI";  // Ї
    case 0xB2: return "I";   // І
    case 0xBD: return "DZ";  // Ѕ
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
  for (unsigned char b : relPath) {
    const unsigned char c = script::Cp1251Upper(b);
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
