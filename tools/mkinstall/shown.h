// Text from a script or an installer on its way to a terminal. An
// installer may come from anyone: a name or a page text must not move the
// cursor, clear the screen or turn text around, so control characters
// (and Unicode's direction overrides) are shown escaped, as \x1b or
// \u202e.
#pragma once

#include <string>

namespace tools {

// CP1251 text as UTF-8, control characters escaped.
std::string Shown(const std::string& cp1251);
// UTF-16 text (a resource name outside CP1251) likewise.
std::string ShownUtf16(const std::u16string& text);
// UTF-8 text (a path of ours) likewise.
std::string ShownUtf8(const std::string& utf8);

}  // namespace tools
