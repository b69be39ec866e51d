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
// case) stands in place of the earlier one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace copy {

// The uninstaller and its record, written into the first destination folder.
inline constexpr char kUninstallerFileName[] = "uninstall.exe";
inline constexpr char kRecordFileName[] = "uninstall.dat";

struct RecordedFile {
  uint64_t size = 0;
  uint32_t crc = 0;
  std::string path;
  bool operator==(const RecordedFile& o) const {
    return size == o.size && crc == o.crc && path == o.path;
  }
};

struct RecordedLink {
  std::string path, target;
  bool operator==(const RecordedLink& o) const { return path == o.path && target == o.target; }
};

// One entry per path, in the order each path first came; a path given
// again replaces its entry's values in place.
struct InstallRecord {
  std::string key;
  std::vector<std::string> folders;  // parents before the folders in them
  std::vector<RecordedFile> files;
  std::vector<RecordedLink> links;

  void AddFolder(const std::string& path);
  void AddFile(const RecordedFile& file);
  void AddLink(const RecordedLink& link);
  // Every line's facts of `more` added as AddFile and the like add them;
  // its key, when it has one, replaces ours.
  void Merge(const InstallRecord& more);
  // The recorded files' bytes, for the registry's estimate.
  uint64_t TotalSize() const;
};

// Two paths are one for Windows: case aside (as the system maps letters)
// and with a run of backslashes read as one.
bool SamePath(const std::string& a, const std::string& b);

// Each line with its CR LF.
std::string RecordHeaderLine();
std::string RecordKeyLine(const std::string& key);
std::string RecordFolderLine(const std::string& path);
std::string RecordFileLine(const RecordedFile& file);
std::string RecordLinkLine(const RecordedLink& link);

// The whole record, one line per entry: what a record compacts to.
std::string FormatRecord(const InstallRecord& record);

// nullopt when the text is no record: another first line, or a whole line
// that is none of the above. A last line without its CR LF is a write
// that an install's end cut short and is left out.
std::optional<InstallRecord> ParseRecord(const std::string& text);

}  // namespace copy
