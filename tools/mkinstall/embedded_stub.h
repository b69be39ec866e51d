// The stubs that mkinstall carries inside its own executable, so the one
// file builds installers wherever it is copied or installed: the
// installer's and the uninstaller's. The build adds each as a section of
// its own (kStubSection, kUninstallerStubSection) to the finished
// mkinstall; they are not loaded into memory, and stripping keeps them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools {

inline constexpr char kStubSection[] = ".mkinstall_stub";
inline constexpr char kUninstallerStubSection[] = ".mkinstall_uninstaller";

// The bytes of the section named `section` in the ELF file `image`;
// nullopt when there is no such section, or the file is no ELF file whose
// headers can be trusted.
std::optional<std::vector<uint8_t>> StubSectionOf(const std::vector<uint8_t>& image,
                                                  const char* section = kStubSection);

// The running executable's file: /proc/self/exe, or where no /proc is
// mounted (a bare chroot or container) the name it was started by; empty
// when neither is known.
std::string SelfPath();

// The stub in the running executable's section `section`, if it carries
// one.
std::optional<std::vector<uint8_t>> EmbeddedStub(const char* section = kStubSection);

}  // namespace tools
