// The one JSON string writer of mkinstall's --json output.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tools {

// `text` as a quoted JSON string. The text should be UTF-8 but, coming
// from paths and system messages, may not be: each ill-formed sequence
// becomes U+FFFD, and control characters (C0, DEL and C1) are escaped, so
// an object stays one valid line whatever the bytes.
std::string JsonString(std::string_view text);
// The same, written to `out` as it is made: for a text as long as a
// script's page, which a copy would hold a second time.
void WriteJsonString(std::string_view text, FILE* out);

}  // namespace tools
