#include "copy/install_record.h"

#include "copy/copy_errors.h"
#include "script/text_case.h"

namespace copy {
namespace {

std::string Key(const std::string& path) {
  std::string k = PathAsShown(path);
  script::UpperInPlace(k);
  return k;
}

template <class Entry, class PathOf>
void Put(std::vector<Entry>& entries, const Entry& entry, PathOf pathOf) {
  for (Entry& e : entries)
    if (SamePath(pathOf(e), pathOf(entry))) {
      e = entry;
      return;
    }
  entries.push_back(entry);
}

bool ParseHex32(const std::string& text, uint32_t& value) {
  if (text.size() != 8) return false;
  value = 0;
  for (char c : text) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                           : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return false;
    value = value << 4 | static_cast<uint32_t>(d);
  }
  return true;
}

bool ParseSize(const std::string& text, uint64_t& value) {
  if (text.empty() || text.size() > 19) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

// A path the record may hold: not empty, and not a line break's piece.
bool IsPath(const std::string& path) {
  return !path.empty() && path.find_first_of("\r\n|") == std::string::npos;
}

bool ParseLine(const std::string& line, InstallRecord& r) {
  const size_t space = line.find(' ');
  if (space == std::string::npos) return false;
  const std::string word = line.substr(0, space);
  const std::string rest = line.substr(space + 1);
  if (word == "key") {
    if (rest.empty()) return false;
    r.key = rest;
  } else if (word == "folder") {
    if (!IsPath(rest)) return false;
    r.AddFolder(rest);
  } else if (word == "file") {
    const size_t a = rest.find(' ');
    const size_t b = a == std::string::npos ? a : rest.find(' ', a + 1);
    if (b == std::string::npos) return false;
    RecordedFile f;
    f.path = rest.substr(b + 1);
    if (!ParseSize(rest.substr(0, a), f.size) || !ParseHex32(rest.substr(a + 1, b - a - 1), f.crc) ||
        !IsPath(f.path))
      return false;
    r.AddFile(f);
  } else if (word == "link") {
    const size_t bar = rest.find('|');
    if (bar == std::string::npos) return false;
    RecordedLink l{rest.substr(0, bar), rest.substr(bar + 1)};
    if (!IsPath(l.path) || l.target.find('|') != std::string::npos) return false;
    r.AddLink(l);
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool SamePath(const std::string& a, const std::string& b) { return Key(a) == Key(b); }

void InstallRecord::AddFolder(const std::string& path) {
  Put(folders, path, [](const std::string& p) -> const std::string& { return p; });
}
void InstallRecord::AddFile(const RecordedFile& file) {
  Put(files, file, [](const RecordedFile& f) -> const std::string& { return f.path; });
}
void InstallRecord::AddLink(const RecordedLink& link) {
  Put(links, link, [](const RecordedLink& l) -> const std::string& { return l.path; });
}

void InstallRecord::Merge(const InstallRecord& more) {
  if (!more.key.empty()) key = more.key;
  for (const std::string& f : more.folders) AddFolder(f);
  for (const RecordedFile& f : more.files) AddFile(f);
  for (const RecordedLink& l : more.links) AddLink(l);
}

uint64_t InstallRecord::TotalSize() const {
  uint64_t total = 0;
  for (const RecordedFile& f : files) total += f.size;
  return total;
}

std::string RecordHeaderLine() { return "install record 1\r\n"; }
std::string RecordKeyLine(const std::string& key) { return "key " + key + "\r\n"; }
std::string RecordFolderLine(const std::string& path) { return "folder " + path + "\r\n"; }
std::string RecordFileLine(const RecordedFile& file) {
  // By hand: the library's formatting would bring its whole printf into
  // the installer.
  char crc[9] = {};
  for (int i = 0; i < 8; ++i) crc[i] = "0123456789abcdef"[file.crc >> (28 - 4 * i) & 15];
  return "file " + std::to_string(file.size) + " " + crc + " " + file.path + "\r\n";
}
std::string RecordLinkLine(const RecordedLink& link) {
  return "link " + link.path + "|" + link.target + "\r\n";
}

std::string FormatRecord(const InstallRecord& record) {
  std::string text = RecordHeaderLine();
  if (!record.key.empty()) text += RecordKeyLine(record.key);
  for (const std::string& f : record.folders) text += RecordFolderLine(f);
  for (const RecordedFile& f : record.files) text += RecordFileLine(f);
  for (const RecordedLink& l : record.links) text += RecordLinkLine(l);
  return text;
}

std::optional<InstallRecord> ParseRecord(const std::string& text) {
  const std::string header = RecordHeaderLine();
  if (text.compare(0, header.size(), header) != 0) return std::nullopt;
  InstallRecord r;
  size_t pos = header.size();
  while (pos < text.size()) {
    const size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) break;  // cut short: left out
    if (!ParseLine(text.substr(pos, end - pos), r)) return std::nullopt;
    pos = end + 2;
  }
  return r;
}

}  // namespace copy
