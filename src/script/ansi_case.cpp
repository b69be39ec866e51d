#include "script/ansi_case.h"

namespace script {
namespace {

struct Pair { unsigned char upper, lower; };

// The letters of CP1251 outside the two alphabets' contiguous runs.
constexpr Pair kExtraLetters[] = {
    {0x80, 0x90},  // Ђ ђ
    {0x81, 0x83},  // Ѓ ѓ
    {0x8A, 0x9A},  // Љ љ
    {0x8C, 0x9C},  // Њ њ
    {0x8D, 0x9D},  // Ќ ќ
    {0x8E, 0x9E},  // Ћ ћ
    {0x8F, 0x9F},  // Џ џ
    {0xA1, 0xA2},  // Ў ў
    {0xA3, 0xBC},  // Ј ј
    {0xA5, 0xB4},  // Ґ ґ
    {0xA8, 0xB8},  // Ё ё
    {0xAA, 0xBA},  // Є є
    {0xAF, 0xBF},  // Ї ї
    {0xB2, 0xB3},  // І і
    {0xBD, 0xBE},  // Ѕ ѕ
};

struct Tables {
  unsigned char lower[256];
  unsigned char upper[256];
  Tables() {
    for (int c = 0; c < 256; ++c) lower[c] = upper[c] = static_cast<unsigned char>(c);
    auto pair = [this](int up, int low) {
      lower[up] = static_cast<unsigned char>(low);
      upper[low] = static_cast<unsigned char>(up);
    };
    for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 32);
    for (int c = 0xC0; c <= 0xDF; ++c) pair(c, c + 32);  // А-Я а-я
    for (const Pair& p : kExtraLetters) pair(p.upper, p.lower);
  }
};

const Tables& T() {
  static const Tables t;
  return t;
}

}  // namespace

unsigned char Cp1251Lower(unsigned char c) { return T().lower[c]; }
unsigned char Cp1251Upper(unsigned char c) { return T().upper[c]; }

#ifndef _WIN32
void AnsiLowerInPlace(std::string& s) {
  for (char& c : s) c = static_cast<char>(Cp1251Lower(static_cast<unsigned char>(c)));
}
void AnsiUpperInPlace(std::string& s) {
  for (char& c : s) c = static_cast<char>(Cp1251Upper(static_cast<unsigned char>(c)));
}
#endif

}  // namespace script
