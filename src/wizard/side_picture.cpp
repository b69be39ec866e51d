#include "wizard/side_picture.h"

#include <utility>

#include "lzma/lzma.h"

namespace wizard {
namespace {

class VectorSink : public lzw::Sink {
 public:
  explicit VectorSink(std::vector<uint8_t>& out) : out_(out) {}
  void Write(const uint8_t* data, size_t size) override { out_.insert(out_.end(), data, data + size); }

 private:
  std::vector<uint8_t>& out_;
};

uint32_t Le32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

constexpr size_t kHeaderSize = UnpackedPicture::kHeaderSize;
// The window shows 100 x 300; anything far larger is no picture of ours,
// and the bound keeps the row arithmetic well inside 32 bits.
constexpr int32_t kMaxSide = 4096;

}  // namespace

// Only the form make_art.py draws is taken: a bottom-up picture of 24 bits
// a pixel, uncompressed, no colour table. Anything else would need more
// than copying rows into a DIB section, and would be a build fault.
std::optional<UnpackedPicture> TakeSidePicture(std::vector<uint8_t> dib) {
  if (dib.size() < kHeaderSize) return std::nullopt;
  const uint8_t* h = dib.data();
  const uint32_t headerSize = Le32(h);
  const auto width = static_cast<int32_t>(Le32(h + 4));
  const auto height = static_cast<int32_t>(Le32(h + 8));
  const uint16_t planes = Le16(h + 12);
  const uint16_t bits = Le16(h + 14);
  const uint32_t compression = Le32(h + 16);
  const uint32_t colours = Le32(h + 32);
  if (headerSize != kHeaderSize || planes != 1 || bits != 24 || compression != 0 || colours != 0)
    return std::nullopt;
  if (width <= 0 || width > kMaxSide || height <= 0 || height > kMaxSide) return std::nullopt;
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  const size_t pixelBytes = stride * static_cast<size_t>(height);
  if (dib.size() - kHeaderSize < pixelBytes) return std::nullopt;
  dib.resize(kHeaderSize + pixelBytes);
  return UnpackedPicture{width, height, std::move(dib)};
}

std::optional<UnpackedPicture> UnpackSidePicture(const uint8_t* packed, size_t size) {
  std::vector<uint8_t> dib;
  VectorSink sink(dib);
  lzma::DecodeReport report;
  {
    lzma::StreamDecoder decoder(sink, &report);
    decoder.Feed(packed, size);
    decoder.Finish();
  }
  if (!report.wellFormed) return std::nullopt;
  return TakeSidePicture(std::move(dib));
}

}  // namespace wizard
