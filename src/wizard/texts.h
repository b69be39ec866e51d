// The product's own texts, in UTF-8 like every text inside the installer;
// the Win32 layer hands them to Windows in UTF-16.
#pragma once

namespace wizard {

inline constexpr char kClosingText[] = "Установка завершена";
inline constexpr char kCloseCaption[] = "закрыть";
inline constexpr char kCancelCaption[] = "отмена";
inline constexpr char kNextCaption[] = "далее";
inline constexpr char kNoScriptText[] = "отсутствуют необходимые для установки файлы";
inline constexpr char kCopyingText[] = "Подождите, идёт копирование файлов.";
// Asked when the user closes the window while the files are copied.
inline constexpr char kStopCopyQuestion[] =
    "Прервать копирование файлов?\r\nУже скопированные файлы останутся на месте.";
inline constexpr char kFormCaption[] = "  установка программы";
inline constexpr char kFolderLabelCaption[] = "установить в папку:";
inline constexpr char kShortcutCaption[] = "создать иконку на рабочем столе";
inline constexpr char kStartCaption[] = "выполнить задание";

// A script that opens no page: an unattended run cannot go on.
inline constexpr char kNoPageText[] = "сценарий установки не открывает ни одной страницы";
inline constexpr char kUnknownSwitchText[] = "неизвестный ключ командной строки:";
inline constexpr char kSwitchesText[] = "Ключи установщика: /S - установить без окна, /D=ПАПКА - папка установки (последним), /LOG=ФАЙЛ - журнал.";
inline constexpr char kCannotOpenLogText[] = "невозможно открыть журнал";

// The uninstaller's page and messages.
inline constexpr char kUninstallFormCaption[] = "  удаление программы";
inline constexpr char kRemoveCaption[] = "удалить";
inline constexpr char kUninstallText[] = "Будут удалены файлы программы из папки:";
inline constexpr char kUninstalledText[] = "Удаление завершено";
inline constexpr char kKeptText[] = "Изменённые файлы оставлены:";
inline constexpr char kNotRemovedText[] = "Не удалось удалить:";
inline constexpr char kNoRecordText[] = "нет записи об установке или она повреждена";

}  // namespace wizard
