// The copy engine's own messages, in UTF-8 like every text inside the
// installer. They open in lower case, like the wizard's other messages,
// and carry no full stop: the message box adds it.
#pragma once

namespace copy {

inline constexpr char kCannotOpen[] = "не удалось открыть файл";
inline constexpr char kCannotRead[] = "не удалось прочитать файл";
inline constexpr char kCannotCreate[] = "не удалось создать файл";
inline constexpr char kCannotWrite[] = "не удалось записать файл";
inline constexpr char kCannotReplace[] = "не удалось заменить файл";
inline constexpr char kPayloadMissing[] = "отсутствуют данные для установки файла";
inline constexpr char kPayloadDamaged[] = "повреждены данные для установки файла";
inline constexpr char kSourceDamaged[] = "повреждён сжатый файл";
inline constexpr char kOutOfMemory[] = "недостаточно памяти для установки файла";
inline constexpr char kLeavesFolder[] = "путь ведёт за пределы папки установки";
inline constexpr char kDigestMismatch[] = "контрольная сумма не совпадает";
inline constexpr char kDigestMissing[] = "нет контрольной суммы";
inline constexpr char kSolidMisplaced[] = "строка не на своём месте в сплошном блоке";
inline constexpr char kDigestTableDamaged[] = "повреждена таблица контрольных сумм установщика";
inline constexpr char kFile[] = "файл";
inline constexpr char kNotWritten[] = "не записан";
inline constexpr char kResource[] = "ресурс";
inline constexpr char kByte[] = "байт";

// A store that two readers could read differently (store_check.h).
inline constexpr char kStoreAmbiguous[] = "данные установщика неоднозначны";

inline constexpr char kCannotCreateFolder[] = "не удалось создать папку";

}  // namespace copy
