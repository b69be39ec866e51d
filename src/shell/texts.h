// The shell actions' own texts, in UTF-8 like every text inside the
// installer.
#pragma once

namespace shell {

inline constexpr char kCannotStartText[] = "не удалось запустить программу";

}  // namespace shell
