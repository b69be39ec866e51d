// The copy engine's own messages, in CP1251 as they reach Windows. Escaped
// so that the sources stay UTF-8; each is shown in its readable form. They
// open in lower case, like the wizard's other messages, and carry no full
// stop: the message box adds it.
#pragma once

namespace copyfiles {

// "не удалось открыть файл"
inline constexpr char kCannotOpen[] = "\xED\xE5 \xF3\xE4\xE0\xEB\xEE\xF1\xFC \xEE\xF2\xEA\xF0\xFB\xF2\xFC \xF4\xE0\xE9\xEB";

// "не удалось прочитать файл"
inline constexpr char kCannotRead[] = "\xED\xE5 \xF3\xE4\xE0\xEB\xEE\xF1\xFC \xEF\xF0\xEE\xF7\xE8\xF2\xE0\xF2\xFC \xF4\xE0\xE9\xEB";

// "не удалось создать файл"
inline constexpr char kCannotCreate[] = "\xED\xE5 \xF3\xE4\xE0\xEB\xEE\xF1\xFC \xF1\xEE\xE7\xE4\xE0\xF2\xFC \xF4\xE0\xE9\xEB";

// "не удалось записать файл"
inline constexpr char kCannotWrite[] = "\xED\xE5 \xF3\xE4\xE0\xEB\xEE\xF1\xFC \xE7\xE0\xEF\xE8\xF1\xE0\xF2\xFC \xF4\xE0\xE9\xEB";

// "не удалось заменить файл"
inline constexpr char kCannotReplace[] = "\xED\xE5 \xF3\xE4\xE0\xEB\xEE\xF1\xFC \xE7\xE0\xEC\xE5\xED\xE8\xF2\xFC \xF4\xE0\xE9\xEB";

// "отсутствуют данные для установки файла"
inline constexpr char kPayloadMissing[] = "\xEE\xF2\xF1\xF3\xF2\xF1\xF2\xE2\xF3\xFE\xF2 \xE4\xE0\xED\xED\xFB\xE5 \xE4\xEB\xFF \xF3\xF1\xF2\xE0\xED\xEE\xE2\xEA\xE8 \xF4\xE0\xE9\xEB\xE0";

// "повреждены данные для установки файла"
inline constexpr char kPayloadDamaged[] = "\xEF\xEE\xE2\xF0\xE5\xE6\xE4\xE5\xED\xFB \xE4\xE0\xED\xED\xFB\xE5 \xE4\xEB\xFF \xF3\xF1\xF2\xE0\xED\xEE\xE2\xEA\xE8 \xF4\xE0\xE9\xEB\xE0";

// "повреждён сжатый файл"
inline constexpr char kSourceDamaged[] = "\xEF\xEE\xE2\xF0\xE5\xE6\xE4\xB8\xED \xF1\xE6\xE0\xF2\xFB\xE9 \xF4\xE0\xE9\xEB";

// "недостаточно памяти для установки файла"
inline constexpr char kOutOfMemory[] = "\xED\xE5\xE4\xEE\xF1\xF2\xE0\xF2\xEE\xF7\xED\xEE \xEF\xE0\xEC\xFF\xF2\xE8 \xE4\xEB\xFF \xF3\xF1\xF2\xE0\xED\xEE\xE2\xEA\xE8 \xF4\xE0\xE9\xEB\xE0";

// "файл"
inline constexpr char kFile[] = "\xF4\xE0\xE9\xEB";

// "не записан"
inline constexpr char kNotWritten[] = "\xED\xE5 \xE7\xE0\xEF\xE8\xF1\xE0\xED";

// "ресурс"
inline constexpr char kResource[] = "\xF0\xE5\xF1\xF3\xF0\xF1";

// "байт"
inline constexpr char kByte[] = "\xE1\xE0\xE9\xF2";

// The platform's own words when a folder path runs out (an empty path, or a
// relative one whose first folder is missing). Users have always seen this.
inline constexpr char kUnableToCreateDirectory[] = "Unable to create directory";

}  // namespace copyfiles
