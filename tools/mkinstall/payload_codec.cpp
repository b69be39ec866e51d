/*
 * Turns a payload's bytes into their stored form and back, with a switch on the method whose
 * fall-through is the raw case. Packing has two routes: PackPayload works on a buffer in memory,
 * while PackStream pulls pieces from a PackInput through Pump and pushes them through an encoder
 * to the caller's put. For LZMA both look for a PE image first and, on finding one, pack twice and
 * keep the smaller result. The streamed route has to rewind its input between passes.
 */
#include "payload_codec.h"

#include <algorithm>
#include <cstring>

#include "io.h"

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
    // Comparing with MethodName keeps both directions in step. The match is exact, so "LZMA" is
    // refused, and `method` is then left untouched.
    if (name == MethodName(m)) {
      method = m;
      return true;
    }
  }
  return false;
}

bool IsPeImage(const uint8_t* data, size_t size) {
  // The size test comes first: it keeps the reads up to 0x3F in range and `size - 4` below from
  // wrapping.
  if (size < 0x40 || data[0] != 'M' || data[1] != 'Z') return false;
  const uint32_t at = data[0x3C] | data[0x3D] << 8 | data[0x3E] << 16 | uint32_t(data[0x3F]) << 24;
  // Written as a subtraction because `at + 4` could wrap in 32 bits: 0xFFFFFFFE would become 2 and
  // pass.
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

namespace {

constexpr size_t kReadPiece = 1 << 20;
constexpr size_t kProgramHead = 64 * 1024;

// Reads the whole input through `write`, checking it is the size it said.
void Pump(PackInput& input, const std::function<void(const uint8_t*, size_t)>& write) {
  // At least one byte, so that an input said to be empty is still read and any growth noticed; a 3
  // MB input gets a 1 MB buffer.
  std::vector<uint8_t> buffer(std::min<uint64_t>(std::max<uint64_t>(input.size, 1), kReadPiece));
  uint64_t total = 0;
  while (size_t n = input.read(buffer.data(), buffer.size())) {
    total += n;
    write(buffer.data(), n);
  }
  // Known only at the end, when `write` has already had the pieces: a throw here leaves partial
  // output behind.
  if (total != input.size)
    throw ToolError("the file changed while it was read: " + std::to_string(total) +
                    " bytes, not " + std::to_string(input.size));
}

// Counts what passes to `put`, which it holds by reference, so the PackPut must outlive it.
class PutSinkOf : public lzw::Sink {
 public:
  explicit PutSinkOf(const PackPut& put) : put_(put) {}
  void Write(const uint8_t* data, size_t size) override {
    put_(data, size);
    bytes += size;
  }
  uint64_t bytes = 0;

 private:
  const PackPut& put_;
};

// One LZMA stream of the input into `spool`.
void LzmaInto(PackInput& input, bool x86, Spool& spool) {
  LzmaSettings settings;
  settings.x86 = x86;
  LzmaPacker packer(input.size, settings, [&](const uint8_t* d, size_t n) { spool.Write(d, n); });
  Pump(input, [&](const uint8_t* d, size_t n) { packer.Write(d, n); });
  packer.Finish();
}

}  // namespace

uint64_t PackStream(PackInput& input, script::Packing method, const PackPut& put,
                    const std::string& spoolFolder, bool* x86) {
  if (x86) *x86 = false;
  PutSinkOf out(put);
  switch (method) {
    case script::Packing::Lzw: {
      lzw::StreamEncoder encoder(out);
      Pump(input, [&](const uint8_t* d, size_t n) { encoder.Write(d, n); });
      encoder.Finish();
      return out.bytes;
    }
    case script::Packing::Lzma: {
      std::vector<uint8_t> head(std::min<uint64_t>(input.size, kProgramHead));
      size_t got = 0;
      // A read may give less than asked, so it is repeated until the head is full or the input
      // ends.
      while (got < head.size())
        if (size_t n = input.read(head.data() + got, head.size() - got))
          got += n;
        else
          break;
      // The head was consumed by the test. Without this a 100-byte file would leave Pump 0 bytes,
      // and it would throw.
      input.rewind();
      if (!IsPeImage(head.data(), got)) {
        LzmaPacker packer(input.size, LzmaSettings{},
                          [&](const uint8_t* d, size_t n) { out.Write(d, n); });
        Pump(input, [&](const uint8_t* d, size_t n) { packer.Write(d, n); });
        packer.Finish();
        return out.bytes;
      }
      Spool plain(spoolFolder), filtered(spoolFolder);
      LzmaInto(input, false, plain);
      input.rewind();
      LzmaInto(input, true, filtered);
      // On a tie the plain stream wins.
      const bool useFilter = filtered.size() < plain.size();
      if (x86) *x86 = useFilter;
      const Spool& kept = useFilter ? filtered : plain;
      kept.Read(0, kept.size(), [&](const uint8_t* d, size_t n) { out.Write(d, n); });
      return out.bytes;
    }
    case script::Packing::Stored: break;
  }
  Pump(input, [&](const uint8_t* d, size_t n) { out.Write(d, n); });
  return out.bytes;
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
  // An empty raw payload never reaches the sink, and `report` stays as the caller passed it.
  if (size) sink.Write(data, size);
  return size;
}

}  // namespace tools
