// UTF-8 as the installer and mkinstall read and write it.
#include "script/unicode.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

using script::DecodeUtf8;
using script::Utf8Char;

// Each input is decoded once at offset 0. A refused input reports how many bytes one replacement
// covers: E2 82 before "x" is a valid start cut short, so 2, while ED A0 80 gives 1 because A0
// cannot follow ED, leaving the other two bytes to be refused in turn.
TEST(Utf8, DecodesStrictlyAndMeasuresWhatItRefuses) {
  struct Case {
    const char* name;
    std::string input;
    bool ok;
    char32_t c;     // when ok
    size_t length;  // taken when ok; else the ill-formed start, replaced by one U+FFFD
  } cases[] = {
      {"ASCII", "A", true, U'A', 1},
      {"two bytes", "\xD0\x96", true, U'Ж', 2},
      {"three bytes", "\xE2\x82\xAC", true, U'€', 3},
      {"four bytes", "\xF0\x9F\x98\x80", true, 0x1F600, 4},
      {"the last character", "\xF4\x8F\xBF\xBF", true, 0x10FFFF, 4},
      {"overlong '/'", "\xC0\xAF", false, 0, 1},
      {"overlong in three", "\xE0\x80\xAF", false, 0, 1},
      {"overlong in four", "\xF0\x8F\xBF\xBF", false, 0, 1},
      {"a surrogate", "\xED\xA0\x80", false, 0, 1},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false, 0, 1},
      {"lead byte F5", "\xF5\x80\x80\x80", false, 0, 1},
      {"a lone continuation", "\x80", false, 0, 1},
      {"cut at the end", "\xE2\x82", false, 0, 2},
      {"cut by ASCII", "\xE2\x82x", false, 0, 2},
      {"four cut after three", "\xF0\x9F\x98", false, 0, 3},
  };
  for (const Case& c : cases) {
    const Utf8Char have = DecodeUtf8(c.input, 0);
    EXPECT_EQ(have.ok, c.ok) << c.name;
    EXPECT_EQ(have.length, c.length) << c.name;
    // A refused row holds 0 only to fill the field, so the character is compared for accepted
    // input alone.
    if (c.ok) {
      EXPECT_EQ(have.c, c.c) << c.name;
    }
    // One flag serves both checks because an accepted row is exactly one character long and a
    // refused row is ill-formed from its first byte.
    EXPECT_EQ(script::IsUtf8(c.input), c.ok) << c.name;
  }
}

TEST(Utf8, EncodesEveryLength) {
  // The values sit on both sides of each change of length: 7F/80, 7FF/800 and FFFF/10000.
  const char32_t characters[] = {0,    U'A',   0x7F,   0x80,    U'Ж',    0x7FF,   0x800,
                                 U'€', 0xFFFD, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF};
  // Matched to the characters by index, so a value added above needs its length here at the same
  // position.
  const size_t lengths[] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4};
  for (size_t i = 0; i < std::size(characters); ++i) {
    std::string text;
    script::AppendUtf8(text, characters[i]);
    const Utf8Char back = DecodeUtf8(text, 0);
    EXPECT_TRUE(back.ok) << std::hex << characters[i];
    EXPECT_EQ(back.c, characters[i]);
    EXPECT_EQ(back.length, lengths[i]) << std::hex << characters[i];
    EXPECT_EQ(text.size(), lengths[i]) << std::hex << characters[i];
  }
}

}  // namespace
