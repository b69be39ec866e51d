// The installer stub that mkinstall carries inside its own executable, so
// the one file builds installers wherever it is copied or installed. The
// build adds the stub as a section of its own (kStubSection) to the
// finished mkinstall; it is not loaded into memory, and stripping keeps it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools {

inline constexpr char kStubSection[] = ".mkinstall_stub";

// The section's bytes in the ELF file `image`; nullopt when there is no
// such section, or the file is no ELF file whose headers can be trusted.
std::optional<std::vector<uint8_t>> StubSectionOf(const std::vector<uint8_t>& image);

// The running executable's file: /proc/self/exe, or where no /proc is
// mounted (a bare chroot or container) the name it was started by; empty
// when neither is known.
std::string SelfPath();

// The stub carried by the running executable, if it carries one.
std::optional<std::vector<uint8_t>> EmbeddedStub();

}  // namespace tools
