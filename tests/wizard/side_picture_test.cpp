#include "wizard/side_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lzw/lzw.h"

namespace {

void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

void Put16(std::vector<uint8_t>& v, size_t at, uint16_t x) {
  v[at] = static_cast<uint8_t>(x);
  v[at + 1] = static_cast<uint8_t>(x >> 8);
}

// A BITMAPINFOHEADER as make_art.py writes it, then `rows` bytes of rows.
std::vector<uint8_t> Dib(int32_t width, int32_t height, size_t rowBytes, uint16_t bits = 24,
                         uint32_t compression = 0) {
  std::vector<uint8_t> v(40 + rowBytes);
  Put32(v, 0, 40);
  Put32(v, 4, static_cast<uint32_t>(width));
  Put32(v, 8, static_cast<uint32_t>(height));
  Put16(v, 12, 1);
  Put16(v, 14, bits);
  Put32(v, 16, compression);
  Put32(v, 20, static_cast<uint32_t>(rowBytes));
  for (size_t i = 40; i < v.size(); ++i) v[i] = static_cast<uint8_t>(i * 7);
  return v;
}

std::vector<uint8_t> Packed(const std::vector<uint8_t>& dib) { return lzw::Compress(dib.data(), dib.size()); }

TEST(SidePicture, TakesTheRowsOfA24BitPicture) {
  // 3 pixels: 9 bytes a row, padded to 12.
  const std::vector<uint8_t> dib = Dib(3, 2, 24);
  const std::vector<uint8_t> packed = Packed(dib);
  auto picture = wizard::UnpackSidePicture(packed.data(), packed.size());
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 3);
  EXPECT_EQ(picture->height, 2);
  EXPECT_EQ(picture->dib, dib);
}

TEST(SidePicture, DropsBytesPastTheRows) {
  std::vector<uint8_t> dib = Dib(1, 1, 4);
  std::vector<uint8_t> longer = dib;
  longer.insert(longer.end(), {1, 2, 3});
  const std::vector<uint8_t> packed = Packed(longer);
  auto picture = wizard::UnpackSidePicture(packed.data(), packed.size());
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->dib, dib);
}

TEST(SidePicture, RefusesWhatIsNoPictureOfOurs) {
  struct Case {
    std::string name;
    std::vector<uint8_t> dib;
  };
  std::vector<uint8_t> shortHeader = Dib(1, 1, 4);
  shortHeader.resize(39);
  std::vector<uint8_t> otherHeader = Dib(1, 1, 4);
  Put32(otherHeader, 0, 108);
  std::vector<uint8_t> twoPlanes = Dib(1, 1, 4);
  Put16(twoPlanes, 12, 2);
  std::vector<uint8_t> palette = Dib(1, 1, 4);
  Put32(palette, 32, 16);
  const Case cases[] = {
      {"nothing", {}},
      {"header cut short", shortHeader},
      {"a larger header", otherHeader},
      {"two planes", twoPlanes},
      {"a colour table", palette},
      {"8 bits a pixel", Dib(4, 1, 4, 8)},
      {"32 bits a pixel", Dib(1, 1, 4, 32)},
      {"run-length coded", Dib(1, 1, 4, 24, 1)},
      {"no width", Dib(0, 1, 4)},
      {"top-down", Dib(1, -1, 4)},
      {"beyond any window", Dib(5000, 1, 15000)},
      {"a row short", Dib(3, 2, 23)},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> packed = Packed(c.dib);
    EXPECT_FALSE(wizard::UnpackSidePicture(packed.data(), packed.size())) << c.name;
  }
}

TEST(SidePicture, RefusesADamagedStream) {
  const std::vector<uint8_t> dib = Dib(3, 2, 24);
  std::vector<uint8_t> packed = Packed(dib);
  // The first code after the leading ClearCode, 9 bits from bit 9, made
  // 511: far above the next free code.
  packed[1] |= 0xFE;
  packed[2] |= 0x03;
  EXPECT_FALSE(wizard::UnpackSidePicture(packed.data(), packed.size()));
  packed.clear();
  EXPECT_FALSE(wizard::UnpackSidePicture(packed.data(), packed.size()));
}

}  // namespace
