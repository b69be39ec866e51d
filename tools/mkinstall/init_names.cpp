#include "init_names.h"

#include <cstdint>
#include <vector>

#include "copy/digest.h"
#include "copy/store_names.h"
#include "script/ansi_case.h"
#include "script/cp1251.h"

namespace tools {
namespace {

// The reverse of the installer's own table, so that a name read back with
// Cp1251ToUtf8 is the name on disk, byte for byte.
int ToCp1251(char32_t c) {
  static const std::vector<int16_t> toByte = [] {
    std::vector<int16_t> t(0x10000, -1);
    for (int b = 255; b >= 0; --b) {
      const char16_t u = script::Cp1251ToUnicode(static_cast<unsigned char>(b));
      if (u || !b) t[u] = static_cast<int16_t>(b);
    }
    return t;
  }();
  return c < 0x10000 ? toByte[c] : -1;
}

// Strict UTF-8: no overlong forms, no surrogates. A name that is not UTF-8
// has no one reading in CP1251 either.
bool NextChar(const std::string& s, size_t& i, char32_t& c) {
  const unsigned char b = static_cast<unsigned char>(s[i]);
  const int more = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
  if (more < 0 || i + more >= s.size() + (more ? 0 : 1)) return false;
  c = more == 0 ? b : more == 1 ? (b & 0x1F) : more == 2 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k <= more; ++k) {
    const unsigned char d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) return false;
    c = (c << 6) | (d & 0x3F);
  }
  static const char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (c < kLeast[more] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return false;
  i += 1 + more;
  return true;
}

bool IsDeviceName(const std::string& cp1251) {
  // Windows takes "CON.txt" and "con .log" for the console as well: the
  // device is named by what comes before the first dot, blanks dropped.
  std::string stem = cp1251.substr(0, cp1251.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  script::AnsiUpperInPlace(stem);
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* d : kDevices)
    if (stem == d) return true;
  return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
         stem[3] >= '0' && stem[3] <= '9';
}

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

bool Utf8ToCp1251(const std::string& utf8, std::string& cp1251) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t c;
    if (!NextChar(utf8, i, c)) return false;
    const int b = ToCp1251(c);
    if (b < 0) return false;
    out += static_cast<char>(b);
  }
  cp1251 = std::move(out);
  return true;
}

bool IsUtf8(const std::string& text) {
  char32_t c;
  for (size_t i = 0; i < text.size();)
    if (!NextChar(text, i, c)) return false;
  return true;
}

std::string WindowsNameProblem(const std::string& cp1251) {
  if (cp1251.empty()) return "an empty name";
  for (unsigned char c : cp1251) {
    if (c < 0x20 || c == 0x7F) return "a control character, which Windows forbids in names";
    if (c == '|')
      return "'|', which Windows forbids in names and the script reads as a field's end";
    for (const char* p = "<>:\"/\\?*"; *p; ++p)
      if (c == static_cast<unsigned char>(*p))
        return std::string("'") + *p + "', which Windows forbids in names";
  }
  if (cp1251.back() == ' ' || cp1251.back() == '.')
    return "a trailing dot or blank, which Windows drops";
  if (IsDeviceName(cp1251)) return "a device name Windows reserves";
  return {};
}

std::string WindowsFold(const std::string& cp1251) {
  std::string fold = cp1251;
  script::AnsiUpperInPlace(fold);
  return fold;
}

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
