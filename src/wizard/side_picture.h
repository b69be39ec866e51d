// The side picture as the executable carries it: the bytes Windows keeps
// for a bitmap resource (its BITMAPINFOHEADER and bottom-up rows, 24 bits
// a pixel, no palette), packed with the LZMA payload method (a quarter of
// what LZW leaves of it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace wizard {

// The resource's type and name. The name is the one the picture always
// had; the type says how it is stored, since a bitmap resource cannot be.
inline constexpr char kSidePictureType[] = "LZMA_BITMAP";
inline constexpr char kSidePictureName[] = "SIDEPICTURE";

struct UnpackedPicture {
  int32_t width = 0;
  int32_t height = 0;  // as the header says: positive, bottom-up
  // The 40 bytes of the BITMAPINFOHEADER, then exactly the rows: 3 bytes
  // a pixel, each row padded to 4.
  std::vector<uint8_t> dib;
  static constexpr size_t kHeaderSize = 40;
};

// The picture, or nullopt when the stream is damaged or its header is not
// one of a 24-bit uncompressed picture whose rows it holds in full.
std::optional<UnpackedPicture> UnpackSidePicture(const uint8_t* packed, size_t size);

// The picture in bytes already unpacked, held to the same form.
std::optional<UnpackedPicture> TakeSidePicture(std::vector<uint8_t> dib);

}  // namespace wizard
