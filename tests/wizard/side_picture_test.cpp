/*
 * Checks the side picture reader against pictures built in memory. Dib lays out a well-formed
 * header and rows; a test hands them over as they are, adds bytes, or changes a property that must
 * make the reader refuse. An accepted picture must come back as exactly its header and rows, a
 * refused one as an empty result.
 */
#include "wizard/side_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Low byte first, as the header stores its numbers: 108 becomes 6C 00 00 00. The vector must
// already reach at + 4, since nothing here grows it.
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
  // A negative height wraps to two's complement: -1 is stored as FF FF FF FF.
  Put32(v, 8, static_cast<uint32_t>(height));
  Put16(v, 12, 1);
  Put16(v, 14, bits);
  Put32(v, 16, compression);
  Put32(v, 20, static_cast<uint32_t>(rowBytes));
  // Neighbouring bytes differ (byte 40 holds 280 - 256 = 24), so shifted rows would fail the
  // comparison.
  for (size_t i = 40; i < v.size(); ++i) v[i] = static_cast<uint8_t>(i * 7);
  return v;
}

TEST(SidePicture, TakesTheRowsOfA24BitPicture) {
  // 3 pixels: 9 bytes a row, padded to 12.
  const std::vector<uint8_t> dib = Dib(3, 2, 24);
  auto picture = wizard::TakeSidePicture(dib);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 3);
  EXPECT_EQ(picture->height, 2);
  EXPECT_EQ(picture->dib, dib);
}

TEST(SidePicture, DropsBytesPastTheRows) {
  std::vector<uint8_t> dib = Dib(1, 1, 4);
  std::vector<uint8_t> longer = dib;
  longer.insert(longer.end(), {1, 2, 3});
  auto picture = wizard::TakeSidePicture(longer);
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
  // Offset 32 is the count of colours used, which Dib leaves zero.
  Put32(palette, 32, 16);
  // Row sizes fit the stated format, so only the named property is off: 5000 pixels take 15000
  // bytes. The last case has 23 bytes where two rows of 12 need 24.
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
  for (const Case& c : cases) EXPECT_FALSE(wizard::TakeSidePicture(c.dib)) << c.name;
}

TEST(SidePicture, RefusesADamagedStream) {
  // A filter byte, then the .lzma header (lc 3, lp 0, pb 2; a 64 KB
  // dictionary; 40 bytes unpacked) and no data: cut short. Each way the
  // stream can be wrong ends in no picture, never a part of one.
  const std::vector<uint8_t> cut = {0, 0x5D, 0, 0, 1, 0, 40, 0, 0, 0, 0, 0, 0, 0};
  std::vector<uint8_t> unknownFilter = cut;
  unknownFilter[0] = 7;
  const std::vector<std::vector<uint8_t>> streams = {{}, {0}, cut, unknownFilter};
  // The last two streams both print 14 on failure.
  for (const std::vector<uint8_t>& packed : streams)
    EXPECT_FALSE(wizard::UnpackSidePicture(packed.data(), packed.size())) << packed.size();
}

}  // namespace
