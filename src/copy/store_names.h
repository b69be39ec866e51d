// The names of the payload store inside the installer's executable, for
// everyone who reads or writes it: the installer, the packager, the tests.
#pragma once

#include <cstdint>

namespace copy {

// The resource type is this *name*, a string: not the numeric type 10
// that bears the same name in the system's headers.
inline constexpr char kStoreType[] = "RT_RCDATA";

// The install script's own resource.
inline constexpr char kScriptResource[] = "RULES";

// An installer whose product block asks for an uninstaller carries one
// as a payload of this name (an LZMA stream), written beside the files.
inline constexpr char kUninstallerPayload[] = "UNINSTALL.EXE";
// The uninstaller is the stub itself with this store resource in place of
// the script and the payloads; its data names the record's format.
inline constexpr char kUninstallerMarker[] = "UNINSTALLER";
inline constexpr char kUninstallerMarkerData[] = "install record 1";

// Every store resource is written in this language (Russian); lookups
// name none.
inline constexpr uint16_t kStoreLanguage = 1049;

}  // namespace copy
