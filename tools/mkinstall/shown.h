// Text from a script or an installer on its way to a terminal. An
// installer may come from anyone: a name or a page text must not move the
// cursor, clear the screen or turn text around, so control characters
// (and Unicode's direction overrides) are shown escaped, as \x1b or
// \u202e.
#pragma once

#include <string>

namespace tools {

// UTF-8 text (a script's, once decoded, or a path of ours), control
// characters escaped; a byte that starts no character is shown as the
// character of its value.
std::string Shown(const std::string& utf8);
// UTF-16 text (a resource name as the image stores it) likewise.
std::string ShownUtf16(const std::u16string& text);

}  // namespace tools
