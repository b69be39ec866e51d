/*
 * Turns a product's name, version, icon and picture into the resources of its installer.
 * ReadProductArt loads the files into a ProductArt, which keeps only bytes that passed ParseIco or
 * PictureToDib; a missing or malformed file becomes a Diagnostic. WithProduct then walks the
 * stub's resources, swaps in that art, rewrites the manifest and appends a new version resource,
 * throwing ToolError where the stub does not fit. By then the version text is parsed without
 * checks, so IsProductVersion has to have accepted it first. Binary structures are read and
 * written byte by byte, little-endian, through the small helpers at the top.
 */
#include "product.h"

#include <png.h>

#include <algorithm>
#include <filesystem>

#include "pack_store.h"
#include "payload_codec.h"
#include "shown.h"
#include "text_codec.h"
#include "wizard/side_picture.h"

namespace tools {
namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool IsPng(const uint8_t* data, size_t size) {
  // The size test comes first so that the comparison never reads past a short buffer.
  return size >= sizeof kPngSignature && std::equal(kPngSignature, kPngSignature + 8, data);
}

// Neither reader checks bounds: the caller must know that two or four bytes are there.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
  // The top byte is widened before its shift, since shifting it as an int could reach the sign
  // bit.
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
// Only the low 16 bits of `v` are written; higher ones are dropped without notice.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
// Overwrites two bytes already in `out`, so `at + 1` must lie inside it. VersionNode uses this to
// fill in lengths known only later.
void Set16(std::vector<uint8_t>& out, size_t at, size_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}

// The version's four numbers, missing ones zero.
std::vector<uint16_t> VersionNumbers(const std::string& version) {
  // Expects text that IsProductVersion accepts: std::stoul throws on an empty or non-numeric part,
  // and the cast would cut a number above 65535. "1.2" gives 1, 2, 0, 0.
  std::vector<uint16_t> n;
  size_t start = 0;
  while (start <= version.size() && n.size() < 4) {
    size_t dot = version.find('.', start);
    if (dot == std::string::npos) dot = version.size();
    n.push_back(static_cast<uint16_t>(std::stoul(version.substr(start, dot - start))));
    // After the last part this is size + 1, which ends the loop.
    start = dot + 1;
  }
  while (n.size() < 4) n.push_back(0);
  return n;
}

std::string FourPartVersion(const std::string& version) {
  std::string out;
  for (uint16_t n : VersionNumbers(version)) out += (out.empty() ? "" : ".") + std::to_string(n);
  return out;
}

// A BITMAPINFOHEADER of a 24-bit bottom-up picture, the rows after it.
std::vector<uint8_t> DibHeader(int width, int height) {
  std::vector<uint8_t> h;
  // Rows are padded to a multiple of four bytes: 100 pixels take 300 bytes as they are, 101 take
  // 303 and are padded to 304.
  const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  Put32(h, 40);
  Put32(h, static_cast<uint32_t>(width));
  // A positive height is what marks the rows as bottom-up, so both converters must append them in
  // that order.
  Put32(h, static_cast<uint32_t>(height));
  Put16(h, 1);
  Put16(h, 24);
  Put32(h, 0);  // BI_RGB
  // The size of the rows alone, without these 40 bytes: 90000 for 100 x 300.
  Put32(h, stride * static_cast<uint32_t>(height));
  Put32(h, 2835);  // 72 dpi, as pictures usually say
  Put32(h, 2835);
  Put32(h, 0);
  Put32(h, 0);
  return h;
}

// A picture no larger than this is taken; the window wants 100 x 300.
constexpr uint32_t kMaxPictureSide = 4096;

std::optional<std::vector<uint8_t>> BmpToDib(const std::vector<uint8_t>& f, std::string& error,
                                             int& width, int& height) {
  // The 14-byte file header and the smallest info header accepted must be there before any field
  // is read.
  if (f.size() < 14 + 40) {
    error = "the file is too short for a BMP";
    return std::nullopt;
  }
  const uint32_t pixels = Le32(&f[10]);
  const uint8_t* h = &f[14];
  const uint32_t headerSize = Le32(h);
  const auto w = static_cast<int32_t>(Le32(h + 4));
  const auto hgt = static_cast<int32_t>(Le32(h + 8));
  const uint16_t bits = Le16(h + 14);
  const uint32_t compression = Le32(h + 16);
  // Headers longer than 40 bytes pass, as their first 40 bytes have the same layout. The bound
  // against the file size also covers the mask fields read below, which are looked at only when
  // the header has at least 52 bytes.
  if (headerSize < 40 || 14 + static_cast<size_t>(headerSize) > f.size()) {
    error = "its header is no BITMAPINFOHEADER";
    return std::nullopt;
  }
  // BI_BITFIELDS on a 32-bit picture with the usual masks is the same bytes.
  const bool plain32 =
      bits == 32 &&
      (compression == 0 || (compression == 3 && headerSize >= 52 && Le32(h + 40) == 0xFF0000 &&
                            Le32(h + 44) == 0xFF00 && Le32(h + 48) == 0xFF));
  if (!((bits == 24 && compression == 0) || plain32)) {
    error = "a BMP of " + std::to_string(bits) +
            " bits a pixel or compressed: save it with 24 bits a pixel, uncompressed";
    return std::nullopt;
  }
  // Negated as unsigned because the lowest int32_t has no positive counterpart. It becomes 2^31
  // here and fails the size limit below; -300 becomes 300.
  const uint32_t absHeight = hgt < 0 ? 0u - static_cast<uint32_t>(hgt) : static_cast<uint32_t>(hgt);
  // Besides refusing odd pictures, these limits keep the products below small: at most 16384 bytes
  // a row and 4096 rows.
  if (w <= 0 || static_cast<uint32_t>(w) > kMaxPictureSide || absHeight == 0 ||
      absHeight > kMaxPictureSide) {
    error = "its size, " + std::to_string(w) + " x " + std::to_string(hgt) + ", is no picture's";
    return std::nullopt;
  }
  const size_t bytesPerPixel = bits / 8;
  const size_t inStride = (static_cast<size_t>(w) * bytesPerPixel + 3) & ~size_t{3};
  // The offset is compared first, so that the subtraction cannot wrap below zero.
  if (pixels > f.size() || f.size() - pixels < inStride * absHeight) {
    error = "its rows are cut short";
    return std::nullopt;
  }
  width = w;
  height = static_cast<int>(absHeight);
  std::vector<uint8_t> dib = DibHeader(width, height);
  const size_t outStride = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
  for (uint32_t y = 0; y < absHeight; ++y) {
    // Bottom-up out; a negative height means the file's rows run top-down.
    const uint32_t fromRow = hgt < 0 ? absHeight - 1 - y : y;
    // For a top-down file of 300 rows, the first row written is the file's row 299.
    const uint8_t* row = &f[pixels + fromRow * inStride];
    const size_t start = dib.size();
    // Both accepted layouts begin a pixel with blue, green, red. A 32-bit pixel's fourth byte is
    // left behind, so transparency in a BMP has no effect.
    for (int32_t x = 0; x < w; ++x)
      dib.insert(dib.end(), row + x * bytesPerPixel, row + x * bytesPerPixel + 3);
    // Fills the row up to its stride with zero bytes.
    dib.resize(start + outStride);
  }
  return dib;
}

// libpng's simplified reader: any PNG (palette, grey, 16 bits, alpha) as
// BGR rows, transparency laid over white, the window's own background.
std::optional<std::vector<uint8_t>> PngToDib(const std::vector<uint8_t>& f, std::string& error,
                                             int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, f.data(), f.size())) {
    error = std::string("libpng: ") + image.message;
    return std::nullopt;
  }
  // Checked between the two libpng calls, when the size is known but the buffer for the pixels is
  // not yet allocated.
  if (image.width == 0 || image.width > kMaxPictureSide || image.height == 0 ||
      image.height > kMaxPictureSide) {
    // A successful begin leaves libpng holding read state, which has to be released when the read
    // is given up before finishing.
    png_image_free(&image);
    error = "its size is no picture's";
    return std::nullopt;
  }
  // A format without an alpha channel makes libpng blend transparent pixels onto the background
  // passed to png_image_finish_read.
  image.format = PNG_FORMAT_BGR;
  std::vector<uint8_t> rows(PNG_IMAGE_SIZE(image));
  png_color white{255, 255, 255};
  // A row stride of 0 asks for rows without padding, top row first, which is the layout the copy
  // loop below expects.
  if (!png_image_finish_read(&image, &white, rows.data(), 0, nullptr)) {
    error = std::string("libpng: ") + image.message;
    png_image_free(&image);
    return std::nullopt;
  }
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  std::vector<uint8_t> dib = DibHeader(width, height);
  const size_t inStride = PNG_IMAGE_ROW_STRIDE(image);
  const size_t outStride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  // Walks from the last row to the first, since libpng delivers the top row first and the DIB
  // wants the bottom one first.
  for (int y = height - 1; y >= 0; --y) {
    const size_t start = dib.size();
    const uint8_t* row = &rows[static_cast<size_t>(y) * inStride];
    dib.insert(dib.end(), row, row + static_cast<size_t>(width) * 3);
    dib.resize(start + outStride);
  }
  return dib;
}

// A product file under the source folder, or a finding.
std::optional<std::vector<uint8_t>> ReadProductFile(const std::string& srcDir,
                                                    const std::string& name, int line,
                                                    const char* what, const char* code,
                                                    std::vector<Diagnostic>& diags) {
  const std::string path = HostPath(srcDir, name);
  // With an error_code, a path that cannot be examined counts as no regular file instead of
  // throwing.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    diags.push_back({line, true, code,
                     std::string("the ") + what + " '" + Shown(name) +
                         "' is not in the source folder ('" + Shown(path) + "')"});
    return std::nullopt;
  }
  // A file that exists but cannot be read is reported under the same code as a missing one, and
  // the caller can go on to its next file.
  try {
    return ReadAll(path);
  } catch (const ToolError& e) {
    diags.push_back({line, true, code, e.what()});
    return std::nullopt;
  }
}

}  // namespace

bool IsProductVersion(const std::string& version) {
  int parts = 0;
  size_t start = 0;
  for (;;) {
    size_t dot = version.find('.', start);
    if (dot == std::string::npos) dot = version.size();
    const std::string part = version.substr(start, dot - start);
    // Refuses an empty text and stray dots as in "1..2" or "1.". The limit of five digits keeps
    // std::stoul within range, though it also refuses a number with many leading zeros.
    if (part.empty() || part.size() > 5) return false;
    for (char c : part)
      if (c < '0' || c > '9') return false;
    // Five digits reach 99999, so the 16-bit limit needs its own test: "65535" passes and "65536"
    // does not.
    if (std::stoul(part) > 65535) return false;
    if (++parts > 4) return false;
    if (dot == version.size()) return true;
    start = dot + 1;
  }
}

void CheckProductValues(const script::ProductInfo& info, const ProductLines& lines,
                        std::vector<Diagnostic>& diags) {
  // A line of 0 means the block has no such line, and the finding then points at the block itself.
  // Both checks run, so one call can report a missing name and a bad version together.
  if (info.Name.empty())
    diags.push_back({lines.name ? lines.name : lines.block, true, "product-name-missing",
                     "the product block names no product (!name): the installer would say "
                     "nothing of what it installs"});
  if (!IsProductVersion(info.Version))
    diags.push_back({lines.version ? lines.version : lines.block, true, "product-version-bad",
                     info.Version.empty()
                         ? std::string("the product block gives no version (!version, such as 1.0)")
                         : "the version '" + Shown(info.Version) +
                               "' is not up to four dotted numbers of 0 to 65535 (such as "
                               "1.2.0.15)"});
}

ProductArt ReadProductArt(const script::ProductInfo& info, const ProductLines& lines,
                          const std::string& srcDir, bool haveSrc, std::vector<Diagnostic>& diags) {
  ProductArt art;
  art.info = info;
  // Without a source folder the art holds the values alone, and its empty icon and picture leave
  // the stub's in place.
  if (!haveSrc) return art;
  // The icon and the picture are checked independently, so a finding for one does not hide a
  // finding for the other. Whichever fails stays empty in `art`; the caller has to look at `diags`
  // to tell that from one never asked for.
  if (!info.Icon.empty()) {
    if (auto ico =
            ReadProductFile(srcDir, info.Icon, lines.icon, "icon", "product-icon-missing", diags)) {
      std::string error;
      // The parsed images are thrown away here: this call only validates, and WithProduct parses
      // the kept bytes again. An empty list is ParseIco's sign of failure.
      if (ParseIco(*ico, error).empty())
        diags.push_back({lines.icon, true, "product-icon-malformed",
                         "the icon '" + Shown(info.Icon) + "' is no .ico file: " + error});
      else
        art.icon = std::move(*ico);
    }
  }
  if (!info.Picture.empty()) {
    if (auto file = ReadProductFile(srcDir, info.Picture, lines.picture, "picture",
                                    "product-picture-missing", diags)) {
      std::string error;
      int width = 0, height = 0;
      std::optional<std::vector<uint8_t>> dib = PictureToDib(*file, error, width, height);
      if (!dib)
        diags.push_back({lines.picture, true, "product-picture-malformed",
                         "the picture '" + Shown(info.Picture) + "' cannot be read: " + error});
      else if (width != kPictureWidth || height != kPictureHeight)
        diags.push_back({lines.picture, true, "product-picture-size",
                         "the picture '" + Shown(info.Picture) + "' is " + std::to_string(width) +
                             " x " + std::to_string(height) + "; the window shows " +
                             std::to_string(kPictureWidth) + " x " +
                             std::to_string(kPictureHeight) + " pixels"});
      else
        art.pictureDib = std::move(*dib);
    }
  }
  return art;
}

std::vector<IconImage> ParseIco(const std::vector<uint8_t>& ico, std::string& error) {
  // Six bytes open the file: a zero word, the type, which is 1 for icons, and the number of
  // images.
  if (ico.size() < 6 || Le16(&ico[0]) != 0 || Le16(&ico[2]) != 1) {
    error = "it does not begin as an icon file does";
    return {};
  }
  const uint16_t count = Le16(&ico[4]);
  // Each image has a 16-byte directory entry, so a file of two images needs at least 38 bytes
  // before any image data.
  if (count == 0 || ico.size() < 6 + 16u * count) {
    error = count ? "its directory is cut short" : "it holds no image";
    return {};
  }
  std::vector<IconImage> images;
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* e = &ico[6 + 16u * i];
    const uint32_t size = Le32(e + 8), offset = Le32(e + 12);
    // Eight bytes are enough for either signature test below. The offset is compared before it is
    // subtracted, so the remainder cannot wrap.
    if (size < 8 || offset > ico.size() || ico.size() - offset < size) {
      error = "image " + std::to_string(i + 1) + " lies outside the file";
      return {};
    }
    const uint8_t* data = &ico[offset];
    const bool png = IsPng(data, size);
    // A bitmap image in an icon starts directly with its BITMAPINFOHEADER, whose first field is
    // its own size, 40.
    if (!png && Le32(data) != 40) {
      error = "image " + std::to_string(i + 1) + " is neither a bitmap nor a PNG";
      // One bad image drops those already collected, so a list that is not empty always covers the
      // whole directory.
      return {};
    }
    IconImage img;
    // Taken over as the directory has them, because WithProduct writes the same bytes into the
    // group. A width or height of 0 stands for 256 in this format.
    img.width = e[0];
    img.height = e[1];
    img.colours = e[2];
    img.planes = Le16(e + 4);
    img.bits = Le16(e + 6);
    img.data.assign(data, data + size);
    images.push_back(std::move(img));
  }
  return images;
}

std::optional<std::vector<uint8_t>> PictureToDib(const std::vector<uint8_t>& file,
                                                 std::string& error, int& width, int& height) {
  // The file's first bytes decide, not its extension, so a PNG named .bmp is still read as a PNG.
  if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M')
    return BmpToDib(file, error, width, height);
  if (IsPng(file.data(), file.size())) return PngToDib(file, error, width, height);
  error = "it is neither a BMP nor a PNG file";
  return std::nullopt;
}

namespace {

// One node of a version resource: length, value length, type, key, value,
// children, each aligned to four bytes.
class VersionNode {
 public:
  // Nodes nest by scope: a child appends to the same buffer while its parent is still alive, and
  // so falls within the parent's length. The key is followed by padding, so a value or first child
  // can be written at once.
  VersionNode(std::vector<uint8_t>& out, const std::string& key, uint16_t type)
      : out_(out), start_(out.size()) {
    Put16(out_, 0);  // wLength, set at the end
    Put16(out_, 0);  // wValueLength
    Put16(out_, type);
    for (char16_t c : Utf8ToUtf16(key)) Put16(out_, c);
    Put16(out_, 0);
    Align();
  }
  void BinaryValue(const std::vector<uint8_t>& value) {
    // A binary value is counted in bytes, without the padding that follows; a text value is
    // counted in characters.
    Set16(out_, start_ + 2, value.size());
    out_.insert(out_.end(), value.begin(), value.end());
    Align();
  }
  void TextValue(const std::string& value) {
    const std::u16string wide = Utf8ToUtf16(value);
    // "1.0" is stored as 4. No padding follows here, because it would be counted in this node's
    // own length; the parent adds it before the next child.
    Set16(out_, start_ + 2, wide.size() + 1);  // in characters, the terminator counted
    for (char16_t c : wide) Put16(out_, c);
    Put16(out_, 0);
  }
  // Runs when the scope closes, after the children's destructors, so the length takes in
  // everything appended since the constructor.
  ~VersionNode() { Set16(out_, start_, out_.size() - start_); }
  // Measures from this node's start, which agrees with the start of the buffer only because every
  // node here begins on a multiple of four.
  void Align() {
    while ((out_.size() - start_) % 4) out_.push_back(0);
  }

 private:
  // A reference, so the buffer must outlive the node. Positions are kept as indexes, which stay
  // valid when the vector grows and moves its storage.
  std::vector<uint8_t>& out_;
  size_t start_;
};

// Russian, in UTF-16: the installer's own texts are Russian.
constexpr uint16_t kVersionLanguage = 0x0419;
constexpr uint16_t kVersionCodePage = 1200;

}  // namespace

std::vector<uint8_t> VersionResource(const script::ProductInfo& info) {
  const std::vector<uint16_t> v = VersionNumbers(info.Version);
  const uint32_t ms = static_cast<uint32_t>(v[0]) << 16 | v[1];
  const uint32_t ls = static_cast<uint32_t>(v[2]) << 16 | v[3];
  std::vector<uint8_t> fixed;
  Put32(fixed, 0xFEEF04BD);  // VS_FIXEDFILEINFO's signature
  Put32(fixed, 0x00010000);  // its structure version
  Put32(fixed, ms);          // file version
  Put32(fixed, ls);
  Put32(fixed, ms);  // product version
  Put32(fixed, ls);
  Put32(fixed, 0x3F);        // flags mask
  Put32(fixed, 0);           // flags
  Put32(fixed, 0x00040004);  // VOS_NT_WINDOWS32
  Put32(fixed, 1);           // VFT_APP
  Put32(fixed, 0);           // subtype
  Put32(fixed, 0);           // date
  Put32(fixed, 0);

  std::vector<uint8_t> out;
  {
    // The root has a scope of its own so that its destructor has written the total length before
    // `out` is returned.
    VersionNode root(out, "VS_VERSION_INFO", 0);
    root.BinaryValue(fixed);
    {
      VersionNode strings(out, "StringFileInfo", 1);
      // Eight hex digits and the terminator. The key becomes "041904B0", and must name the same
      // language and code page as the Translation value below, by which readers find this table.
      char table[9];
      std::snprintf(table, sizeof table, "%04X%04X", kVersionLanguage, kVersionCodePage);
      VersionNode tableNode(out, table, 1);
      const std::pair<const char*, std::string> values[] = {
          {"CompanyName", info.Publisher},  {"FileDescription", info.Name + " setup"},
          {"FileVersion", info.Version},    {"ProductName", info.Name},
          {"ProductVersion", info.Version},
      };
      for (const auto& [key, value] : values) {
        // The previous string has closed by now, so this padding counts towards the table and not
        // towards that string.
        tableNode.Align();
        VersionNode s(out, key, 1);
        s.TextValue(value);
      }
    }
    // The string block has closed; the root pads it so that the next child starts aligned.
    root.Align();
    {
      VersionNode vars(out, "VarFileInfo", 1);
      VersionNode translation(out, "Translation", 0);
      std::vector<uint8_t> lang;
      Put16(lang, kVersionLanguage);
      Put16(lang, kVersionCodePage);
      translation.BinaryValue(lang);
    }
  }
  return out;
}

namespace {

std::string XmlEscaped(const std::string& s) {
  std::string out;
  // Going byte by byte is fine for UTF-8, since the bytes of its multi-byte characters never equal
  // these ASCII marks.
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// An assembly name takes letters, digits, dots, hyphens and underscores:
// the product's name with the rest dropped, "Setup" after it.
std::string AssemblyName(const script::ProductInfo& info) {
  std::string name;
  // Dots inside a part are dropped too and serve only as separators: "North Co." and "My App 2"
  // give "NorthCo.MyApp2.Setup". A part with nothing left, such as one all in Cyrillic, adds no
  // dot, and with both gone the name is plain "Setup".
  for (const std::string& part : {info.Publisher, info.Name}) {
    std::string kept;
    for (char c : part)
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
          c == '_')
        kept += c;
    if (!kept.empty()) name += kept + ".";
  }
  return name + "Setup";
}

// The attribute `attr` of the first `element` tag in `xml` set to `value`.
void SetAttribute(std::string& xml, const std::string& element, const std::string& attr,
                  const std::string& value) {
  // A failed search passes npos on through the next two, so the one test below covers a missing
  // tag, a missing end and a missing attribute. The space before the name keeps it from matching
  // the tail of a longer attribute name.
  const size_t tag = xml.find("<" + element);
  const size_t end = tag == std::string::npos ? tag : xml.find('>', tag);
  const size_t at = end == std::string::npos ? end : xml.find(" " + attr + "=\"", tag);
  if (at == std::string::npos || at > end)
    throw ToolError("the stub's manifest has no " + element + " " + attr);
  // Skips the space, the name, the equals sign and the opening quote. The value goes in unescaped,
  // so callers must pass text without quotes or markup; the assembly name and the four-part
  // version have none.
  const size_t open = at + attr.size() + 3;
  const size_t close = xml.find('"', open);
  xml.replace(open, close - open, value);
}

// The stub's manifest explains itself in comments, which Windows never
// reads: a product's installer carries it without them (a smaller
// resource section keeps the installer of one file within its budget).
void DropComments(std::string& xml) {
  for (size_t open; (open = xml.find("<!--")) != std::string::npos;) {
    const size_t close = xml.find("-->", open);
    // An unclosed comment stays as it is; without this exit the search would find it again
    // forever.
    if (close == std::string::npos) break;
    size_t from = open, to = close + 3;
    // With the indentation before it and the line end after it.
    while (from > 0 && (xml[from - 1] == ' ' || xml[from - 1] == '\t')) --from;
    if (to < xml.size() && xml[to] == '\r') ++to;
    if (to < xml.size() && xml[to] == '\n') ++to;
    xml.erase(from, to - from);
  }
}

std::string ProductManifest(std::string xml, const script::ProductInfo& info) {
  // Comes first because the searches below are plain text searches and would also match a tag
  // quoted inside a comment.
  DropComments(xml);
  SetAttribute(xml, "assemblyIdentity", "name", AssemblyName(info));
  SetAttribute(xml, "assemblyIdentity", "version", FourPartVersion(info.Version));
  // Escaped because the product's name is free text and goes in between tags.
  const std::string description = XmlEscaped(info.Name + " setup");
  const size_t open = xml.find("<description>");
  const size_t close = xml.find("</description>");
  if (open != std::string::npos && close != std::string::npos && close > open) {
    const size_t from = open + std::string("<description>").size();
    xml.replace(from, close - from, description);
  } else {
    // A manifest without one gets it where the schema puts it: right
    // after the identity.
    const size_t identity = xml.find("<assemblyIdentity");
    // The tag is sure to be found: SetAttribute above throws when there is none.
    const size_t end = xml.find('>', identity) + 1;
    xml.insert(end, "\n  <description>" + description + "</description>");
  }
  return xml;
}

constexpr uint32_t kRtIcon = 3, kRtGroupIcon = 14, kRtVersion = 16, kRtManifest = 24;

}  // namespace

std::vector<pe::Resource> WithProduct(const std::vector<pe::Resource>& stub,
                                      const ProductArt& art) {
  std::vector<pe::Resource> out;
  const pe::Resource* group = nullptr;
  bool picture = false, manifest = false;
  const pe::ResKey pictureType = pe::ResKey::Name(wizard::kSidePictureType);
  const pe::ResKey pictureName = pe::ResKey::Name(wizard::kSidePictureName);
  for (const pe::Resource& r : stub) {
    // Noted before the skip below, because even a replaced group still lends its name and language
    // to the new one. The pointer refers into `stub`, which is not changed here.
    if (r.type == pe::ResKey::Id(kRtGroupIcon) && !group) group = &r;
    const bool icon = r.type == pe::ResKey::Id(kRtIcon) || r.type == pe::ResKey::Id(kRtGroupIcon);
    // All icons and groups of the stub go, not just the first group, which frees the numbers from
    // 1 up for the product's images.
    if (!art.icon.empty() && icon) continue;
    // Dropped whatever the art holds, as a new version resource is always added at the end.
    if (r.type == pe::ResKey::Id(kRtVersion)) continue;
    pe::Resource copy = r;
    if (!art.pictureDib.empty() && r.type == pictureType && r.name == pictureName) {
      // Only the data changes; type, name and language stay the stub's. The DIB is packed with
      // LZMA here, so the art itself holds it unpacked.
      copy.data = PackPayload(art.pictureDib.data(), art.pictureDib.size(), script::Packing::Lzma);
      picture = true;
    }
    if (r.type == pe::ResKey::Id(kRtManifest)) {
      const std::string xml(r.data.begin(), r.data.end());
      const std::string changed = ProductManifest(xml, art.info);
      copy.data.assign(changed.begin(), changed.end());
      manifest = true;
    }
    out.push_back(std::move(copy));
  }
  // Needed even when the stub's icon stays, since the version resource takes its language from the
  // group.
  if (!group) throw ToolError("the stub has no icon");
  if (!manifest) throw ToolError("the stub has no manifest");
  if (!art.pictureDib.empty() && !picture) throw ToolError("the stub has no side picture");
  const uint32_t lang = group->lang;
  if (!art.icon.empty()) {
    std::string error;
    // The error goes unread: this relies on ReadProductArt having parsed these same bytes before
    // keeping them.
    const std::vector<IconImage> images = ParseIco(art.icon, error);
    // The group: the .ico directory with each image's resource number in
    // place of its file offset.
    pe::Resource g{group->type, group->name, lang, 0, {}, 0, {}};
    Put16(g.data, 0);
    Put16(g.data, 1);
    Put16(g.data, static_cast<uint32_t>(images.size()));
    uint32_t id = 1;
    for (const IconImage& img : images) {
      g.data.push_back(img.width);
      g.data.push_back(img.height);
      g.data.push_back(img.colours);
      g.data.push_back(0);
      Put16(g.data, img.planes);
      Put16(g.data, img.bits);
      Put32(g.data, static_cast<uint32_t>(img.data.size()));
      // A 16-bit number replaces the file's 32-bit offset, so an entry takes 14 bytes instead of
      // 16, and a group of two images 34 bytes. It must equal the name of the icon resource added
      // next, which is how the group finds its image.
      Put16(g.data, id);
      out.push_back(pe::Resource{pe::ResKey::Id(kRtIcon), pe::ResKey::Id(id), lang, 0, img.data, 0, {}});
      ++id;
    }
    out.push_back(std::move(g));
  }
  out.push_back(pe::Resource{pe::ResKey::Id(kRtVersion), pe::ResKey::Id(1), lang, 0,
                             VersionResource(art.info), 0, {}});
  return out;
}

}  // namespace tools
