// How wide text is on a terminal, for the columns of show, list and
// build's table: East Asian wide and fullwidth characters take two
// columns, combining marks and format characters none, everything else
// one. A byte that is no UTF-8 counts one (Shown prints such text escaped
// anyway).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tools {

size_t DisplayWidth(std::string_view utf8);

// `text` and the blanks after it that make it `width` columns wide (none
// when it is as wide already): printf's %-*s, counted in columns.
std::string PadRight(std::string_view text, size_t width);
// The blanks first: printf's %*s.
std::string PadLeft(std::string_view text, size_t width);

}  // namespace tools
