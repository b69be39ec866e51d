// The product block as the packager takes it: the icon and the side
// picture read and checked under the source folder, and the resources
// that give an installer the product's identity in place of the stub's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pack_script.h"
#include "pe_image.h"
#include "script/install_state.h"

namespace tools {

// The side picture's size, the window's place for it.
inline constexpr int kPictureWidth = 100;
inline constexpr int kPictureHeight = 300;

struct ProductArt {
  script::ProductInfo info;
  std::vector<uint8_t> icon;        // the .ico file, checked; empty: the stub's stays
  std::vector<uint8_t> pictureDib;  // 24-bit bottom-up DIB; empty: the stub's stays
};

// "1", "1.2", ... "1.2.3.4": each a number up to 65535.
bool IsProductVersion(const std::string& version);

// The findings the block's values give without the source folder.
void CheckProductValues(const script::ProductInfo& info, const ProductLines& lines,
                        std::vector<Diagnostic>& diags);

// Reads the icon and the picture under srcDir (when haveSrc) into `art`,
// with a finding for each that is missing, malformed or of the wrong size.
ProductArt ReadProductArt(const script::ProductInfo& info, const ProductLines& lines,
                          const std::string& srcDir, bool haveSrc, std::vector<Diagnostic>& diags);

// The images of an .ico file; an error text when it is none.
struct IconImage {
  uint8_t width = 0, height = 0, colours = 0;
  uint16_t planes = 0, bits = 0;
  std::vector<uint8_t> data;
};
std::vector<IconImage> ParseIco(const std::vector<uint8_t>& ico, std::string& error);

// A BMP or PNG file as the window's picture wants it: 24 bits a pixel,
// bottom-up, its BITMAPINFOHEADER first; nullopt with `error` said when
// the file is neither or cannot be read as one.
std::optional<std::vector<uint8_t>> PictureToDib(const std::vector<uint8_t>& file,
                                                 std::string& error, int& width, int& height);

// The stub's resources with the product's in place: the icon group and
// its images, the packed side picture, a version resource, and the
// manifest's identity and description. Throws ToolError when the stub
// lacks what is to be replaced.
std::vector<pe::Resource> WithProduct(const std::vector<pe::Resource>& stub, const ProductArt& art);

// The VS_VERSIONINFO resource's bytes for the product.
std::vector<uint8_t> VersionResource(const script::ProductInfo& info);

}  // namespace tools
