// The payload methods as the packager uses them: their names in scripts
// and on the command line, packing a file's bytes with one, and decoding a
// stored payload with the installer's own decoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lzw/lzw.h"
#include "script/install_state.h"

namespace tools {

// "raw", "lzw" or "lzma": the file line's key, and the tables' column.
const char* MethodName(script::Packing method);
// The method a name given on the command line stands for; false for none.
bool ParseMethod(const std::string& name, script::Packing& method);

// A Windows executable or library: an MZ header pointing at a PE one.
bool IsPeImage(const uint8_t* data, size_t size);

// The bytes a file line with `method` stores for `data`. An LZMA stream of
// a PE image is packed both with and without the x86 filter and the
// smaller kept: the filter pays on code and costs on debug information and
// data (src/lzma/README.md has the measurements), which only trying tells
// apart.
std::vector<uint8_t> PackPayload(const uint8_t* data, size_t size, script::Packing method);

// A payload's input read in pieces: Read gives up to `size` bytes, 0 at the
// end; Rewind starts it again (an LZMA stream of a program is packed twice).
struct PackInput {
  uint64_t size = 0;  // exactly what Read gives in all
  std::function<size_t(void* buffer, size_t size)> read;
  std::function<void()> rewind;
};
using PackPut = std::function<void(const uint8_t* data, size_t size)>;

// The bytes PackPayload stores for the input, handed to `put` a piece at a
// time, in memory that does not grow with the input. A program packed
// both ways waits in spool files in `spoolFolder` (io.h's Spool) until the
// smaller is known. Whether it is a program is read from its first 64 KB.
// Returns the bytes stored; `x86` says whether the LZMA filter was kept.
uint64_t PackStream(PackInput& input, script::Packing method, const PackPut& put,
                    const std::string& spoolFolder, bool* x86 = nullptr);

// Whether a stored LZMA payload runs its output through the x86 filter.
bool UsesX86Filter(const uint8_t* stored, size_t size);
inline bool UsesX86Filter(const std::vector<uint8_t>& stored) {
  return UsesX86Filter(stored.data(), stored.size());
}

// A stored payload decoded into `sink` as the installer decodes it (the
// bytes of a raw one handed on as they are); returns the bytes produced.
// The first fault, if any, is in `report`.
uint64_t DecodePayload(const uint8_t* data, size_t size, script::Packing method, lzw::Sink& sink,
                       lzw::DecodeReport* report);

}  // namespace tools
