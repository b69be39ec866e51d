// Our stream is a GIF image's LZW data with 8-bit codes, minus GIF's
// framing. These helpers add and remove that framing and run giflib's own
// encoder and decoder, for the peer tests and the benchmark.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace gifpeer {

using Bytes = std::vector<uint8_t>;

struct Image {
  int width = 0, height = 0;
  int codeSize = 0;  // the LZW minimum code size byte
  Bytes stream;      // the image data with its sub-blocks joined
};

// The first image of a GIF file, its data unwrapped from the sub-blocks.
inline Image Unwrap(const Bytes& gif) {
  size_t p = 0;
  auto need = [&](size_t n) {
    if (p + n > gif.size()) throw std::runtime_error("GIF ends early at " + std::to_string(p));
  };
  auto skipBlocks = [&] {
    for (;;) {
      need(1);
      uint8_t n = gif[p++];
      if (n == 0) return;
      need(n);
      p += n;
    }
  };
  need(13);
  if (std::memcmp(gif.data(), "GIF8", 4) != 0) throw std::runtime_error("not a GIF");
  uint8_t flags = gif[10];
  p = 13;
  if (flags & 0x80) p += 3u << ((flags & 7) + 1);
  for (;;) {
    need(1);
    uint8_t kind = gif[p++];
    if (kind == 0x21) {  // extension: label, then sub-blocks
      need(1);
      ++p;
      skipBlocks();
    } else if (kind == 0x2C) {
      need(9);
      Image img;
      img.width = gif[p + 4] | gif[p + 5] << 8;
      img.height = gif[p + 6] | gif[p + 7] << 8;
      uint8_t f = gif[p + 8];
      p += 9;
      if (f & 0x80) p += 3u << ((f & 7) + 1);
      need(1);
      img.codeSize = gif[p++];
      for (;;) {
        need(1);
        uint8_t n = gif[p++];
        if (n == 0) break;
        need(n);
        img.stream.insert(img.stream.end(), gif.begin() + p, gif.begin() + p + n);
        p += n;
      }
      return img;
    } else {
      throw std::runtime_error("no image in the GIF");
    }
  }
}

// One grey-palette image of width x height whose data is our stream.
inline Bytes Wrap(const Bytes& stream, int width, int height) {
  Bytes g = {'G', 'I', 'F', '8', '9', 'a'};
  auto put16 = [&](int v) {
    g.push_back(static_cast<uint8_t>(v));
    g.push_back(static_cast<uint8_t>(v >> 8));
  };
  put16(width);
  put16(height);
  g.push_back(0xF7);  // global table of 256 colours
  g.push_back(0);
  g.push_back(0);
  for (int i = 0; i < 256; ++i) g.insert(g.end(), 3, static_cast<uint8_t>(i));
  g.push_back(0x2C);
  put16(0);
  put16(0);
  put16(width);
  put16(height);
  g.push_back(0);
  g.push_back(8);
  for (size_t i = 0; i < stream.size(); i += 255) {
    size_t n = std::min<size_t>(255, stream.size() - i);
    g.push_back(static_cast<uint8_t>(n));
    g.insert(g.end(), stream.begin() + i, stream.begin() + i + n);
  }
  g.push_back(0);
  g.push_back(0x3B);
  return g;
}

struct Reader {
  const Bytes* data;
  size_t pos;
};

inline int ReadMem(GifFileType* f, GifByteType* buf, int n) {
  auto* r = static_cast<Reader*>(f->UserData);
  size_t k = std::min<size_t>(static_cast<size_t>(n), r->data->size() - r->pos);
  std::memcpy(buf, r->data->data() + r->pos, k);
  r->pos += k;
  return static_cast<int>(k);
}

// giflib's decoding of the first image: its colour indices, row by row.
inline Bytes GiflibDecode(const Bytes& gif) {
  Reader r{&gif, 0};
  int err = 0;
  GifFileType* f = DGifOpen(&r, ReadMem, &err);
  if (!f) throw std::runtime_error(std::string("giflib: ") + GifErrorString(err));
  if (DGifSlurp(f) != GIF_OK || f->ImageCount < 1) {
    std::string msg = GifErrorString(f->Error);
    DGifCloseFile(f, &err);
    throw std::runtime_error("giflib: " + msg);
  }
  const SavedImage& img = f->SavedImages[0];
  Bytes out(img.RasterBits, img.RasterBits + size_t(img.ImageDesc.Width) * img.ImageDesc.Height);
  DGifCloseFile(f, &err);
  return out;
}

inline int WriteMem(GifFileType* f, const GifByteType* buf, int n) {
  static_cast<Bytes*>(f->UserData)->insert(static_cast<Bytes*>(f->UserData)->end(), buf, buf + n);
  return n;
}

// giflib's encoding of width x height indices with a 256-colour table.
inline Bytes GiflibEncode(const Bytes& pixels, int width, int height) {
  Bytes out;
  int err = 0;
  GifFileType* f = EGifOpen(&out, WriteMem, &err);
  if (!f) throw std::runtime_error(std::string("giflib: ") + GifErrorString(err));
  ColorMapObject* map = GifMakeMapObject(256, nullptr);
  for (int i = 0; i < 256; ++i) map->Colors[i] = GifColorType{uint8_t(i), uint8_t(i), uint8_t(i)};
  bool ok = EGifPutScreenDesc(f, width, height, 8, 0, map) == GIF_OK &&
            EGifPutImageDesc(f, 0, 0, width, height, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < height; ++y)
    ok = EGifPutLine(f, const_cast<GifPixelType*>(pixels.data() + size_t(y) * width), width) == GIF_OK;
  GifFreeMapObject(map);
  if (EGifCloseFile(f, &err) != GIF_OK || !ok) throw std::runtime_error("giflib could not encode");
  return out;
}

}  // namespace gifpeer
