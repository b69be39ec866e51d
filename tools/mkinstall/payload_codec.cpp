#include "payload_codec.h"

#include <cstring>

#include "lzma/lzma.h"
#include "lzma_pack.h"

namespace tools {

const char* MethodName(script::Packing method) {
  switch (method) {
    case script::Packing::Lzw: return "lzw";
    case script::Packing::Lzma: return "lzma";
    case script::Packing::Stored: break;
  }
  return "raw";
}

bool ParseMethod(const std::string& name, script::Packing& method) {
  for (script::Packing m : {script::Packing::Stored, script::Packing::Lzw, script::Packing::Lzma}) {
    if (name == MethodName(m)) {
      method = m;
      return true;
    }
  }
  return false;
}

bool IsPeImage(const uint8_t* data, size_t size) {
  if (size < 0x40 || data[0] != 'M' || data[1] != 'Z') return false;
  const uint32_t at = data[0x3C] | data[0x3D] << 8 | data[0x3E] << 16 | uint32_t(data[0x3F]) << 24;
  return at <= size - 4 && std::memcmp(data + at, "PE\0\0", 4) == 0;
}

std::vector<uint8_t> PackPayload(const uint8_t* data, size_t size, script::Packing method) {
  switch (method) {
    case script::Packing::Lzw: return lzw::Compress(data, size);
    case script::Packing::Lzma: {
      std::vector<uint8_t> plain = LzmaPack(data, size);
      if (!IsPeImage(data, size)) return plain;
      LzmaSettings x86;
      x86.x86 = true;
      std::vector<uint8_t> filtered = LzmaPack(data, size, x86);
      return filtered.size() < plain.size() ? filtered : plain;
    }
    case script::Packing::Stored: break;
  }
  return std::vector<uint8_t>(data, data + size);
}

bool UsesX86Filter(const uint8_t* stored, size_t size) {
  return size && stored[0] == lzma::kFilterX86;
}

uint64_t DecodePayload(const uint8_t* data, size_t size, script::Packing method, lzw::Sink& sink,
                       lzw::DecodeReport* report) {
  switch (method) {
    case script::Packing::Lzw: return lzw::Decode(data, size, sink, report);
    case script::Packing::Lzma: return lzma::Decode(data, size, sink, report);
    case script::Packing::Stored: break;
  }
  if (size) sink.Write(data, size);
  return size;
}

}  // namespace tools
