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

// Every store resource is written in this language (Russian); lookups
// name none.
inline constexpr uint16_t kStoreLanguage = 1049;

}  // namespace copy
