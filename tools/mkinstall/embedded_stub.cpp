#include "embedded_stub.h"

#include <climits>
#include <cstring>
#include <sys/auxv.h>
#include <unistd.h>

#include "io.h"

namespace tools {
namespace {

// Little-endian fields of the ELF headers, read with bounds checked by the
// caller; both ELF classes, since nothing else about the host is assumed.
uint64_t Field(const std::vector<uint8_t>& b, uint64_t at, int size) {
  uint64_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = v << 8 | b[at + i];
  return v;
}

bool Fits(const std::vector<uint8_t>& b, uint64_t at, uint64_t size) {
  return at <= b.size() && size <= b.size() - at;
}

}  // namespace

std::optional<std::vector<uint8_t>> StubSectionOf(const std::vector<uint8_t>& b,
                                                  const char* section) {
  if (b.size() < 64 || std::memcmp(b.data(), "\x7F" "ELF", 4) != 0 || b[5] != 1) {
    return std::nullopt;  // no ELF file, or a big-endian one
  }
  const bool wide = b[4] == 2;
  if (!wide && b[4] != 1) return std::nullopt;
  const int word = wide ? 8 : 4;
  const uint64_t shoff = Field(b, wide ? 0x28 : 0x20, word);
  const uint64_t shentsize = Field(b, wide ? 0x3A : 0x2E, 2);
  const uint64_t shnum = Field(b, wide ? 0x3C : 0x30, 2);
  const uint64_t shstrndx = Field(b, wide ? 0x3E : 0x32, 2);
  const uint64_t minEntry = wide ? 64 : 40;
  if (shentsize < minEntry || shstrndx >= shnum || !Fits(b, shoff, shnum * shentsize)) {
    return std::nullopt;
  }
  auto header = [&](uint64_t i, uint64_t& name, uint64_t& offset, uint64_t& size) {
    const uint64_t h = shoff + i * shentsize;
    name = Field(b, h, 4);
    offset = Field(b, h + (wide ? 0x18 : 0x10), word);
    size = Field(b, h + (wide ? 0x20 : 0x14), word);
  };
  uint64_t namesName, namesAt, namesSize;
  header(shstrndx, namesName, namesAt, namesSize);
  if (!Fits(b, namesAt, namesSize)) return std::nullopt;
  const size_t want = std::strlen(section) + 1;  // with its terminating zero
  for (uint64_t i = 0; i < shnum; ++i) {
    uint64_t name, offset, size;
    header(i, name, offset, size);
    if (name >= namesSize || namesSize - name < want) continue;
    if (std::memcmp(b.data() + namesAt + name, section, want) != 0) continue;
    if (!Fits(b, offset, size)) return std::nullopt;
    return std::vector<uint8_t>(b.begin() + offset, b.begin() + offset + size);
  }
  return std::nullopt;
}

std::string SelfPath() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) return std::string(buf, static_cast<size_t>(n));
  // The name given to execve: a path, relative to the folder the program
  // started in, which mkinstall never leaves.
  const auto* name = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  return name ? std::string(name) : std::string();
}

std::optional<std::vector<uint8_t>> EmbeddedStub(const char* section) {
  const std::string self = SelfPath();
  if (self.empty()) return std::nullopt;
  try {
    return StubSectionOf(ReadAll(self), section);
  } catch (const ToolError&) {
    return std::nullopt;
  }
}

}  // namespace tools
