// The record an installer leaves beside what it installed, for its
// uninstaller: what it wrote and made, so that exactly that, and nothing a
// user made, is removed again. UTF-8 text, one line per thing, each line
// ending with CR LF and appended as it happens, so the record is true up
// to the moment an install stops:
//   install record 1
//   key <the registry key's name under ...\Uninstall>
//   folder <absolute path of a folder the install made>
//   file <size> <CRC-32 in 8 hex digits> <absolute path>
//   link <link path>|<its target>        ('|' is in no Windows path)
// A later line for the same path (as Windows compares paths, whatever the
// case) stands in place of the earlier one. Nothing here throws but an
// exhausted memory, which ends the process (noexcept: the installer's
// size has no room for the landing pads).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace copy {

// The uninstaller and its record, written into the first destination folder.
inline constexpr char kUninstallerFileName[] = "uninstall.exe";
inline constexpr char kRecordFileName[] = "uninstall.dat";

struct RecordEntry {
  enum Kind : char { Folder = 'd', File = 'f', Link = 'l' };
  Kind kind = File;
  uint64_t size = 0;  // a file's
  uint32_t crc = 0;   // a file's
  std::string path;
  std::string target;  // a link's
  bool operator==(const RecordEntry& o) const {
    return kind == o.kind && size == o.size && crc == o.crc && path == o.path && target == o.target;
  }
};

// One entry per kind and path, in the order each first came; a path
// given again replaces its entry in place. Folders so come after the
// folder they are in.
struct InstallRecord {
  std::string key;
  std::vector<RecordEntry> entries;  // grown only by Add, which indexes it

  void Add(const RecordEntry& entry) noexcept;
  // The recorded files' bytes, for the registry's estimate.
  uint64_t TotalSize() const noexcept;

 private:
  // An install records every file it writes, and a walk of the entries
  // for each would make a large install's record keeping quadratic: each
  // entry's place is found by a hash of its kind and folded path instead.
  // Open addressing, at most half full; a slot holds the hash and the
  // entry's index + 1 (0: empty). A table of our own because a library
  // map costs the installer three times its code.
  struct Slot {
    uint32_t hash;
    uint32_t place;
  };
  std::vector<Slot> slots_;
  Slot* SlotOf(uint32_t hash, RecordEntry::Kind kind, const std::string& folded) noexcept;
};

// A path as Windows compares it: case aside (as the system maps letters)
// and with a run of backslashes read as one.
std::string FoldedPath(const std::string& path) noexcept;
// Two paths are one for Windows.
bool SamePath(const std::string& a, const std::string& b) noexcept;

// `n` in decimal digits after `to`: the library's conversion is more code.
void AppendDecimal(std::string& to, uint64_t n) noexcept;

// An entry's line, with its CR LF; the record's first line.
std::string RecordLine(const RecordEntry& entry) noexcept;
inline constexpr char kRecordHeader[] = "install record 1\r\n";

// The whole record, one line per entry: what a record compacts to.
std::string FormatRecord(const InstallRecord& record) noexcept;

// False when the text is no record: another first line, or a whole line
// that is none of the above. A last line without its CR LF is a write
// that an install's end cut short and is left out.
bool ParseRecord(const std::string& text, InstallRecord& record) noexcept;

}  // namespace copy
