// The shell actions' own texts, in CP1251 as they reach Windows. Escaped so
// that the sources stay UTF-8; each is shown in its readable form.
#pragma once

namespace shell {

// "не удалось запустить программу"
inline constexpr char kCannotStartText[] = "\xED\xE5 \xF3\xE4\xE0\xEB\xEE\xF1\xFC \xE7\xE0\xEF\xF3\xF1\xF2\xE8\xF2\xFC \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xF3";

}  // namespace shell
