/*
 * Turns the text of an install record into entries and back, holding one entry per kind and folded
 * path. ParseRecord checks the first line and hands each whole line to ParseLine, which passes
 * folders, files and links to Add. Add looks the entry up in a hash table that runs beside the
 * entry list, so the two must change together. FormatRecord walks the list in order and writes the
 * same line shapes through RecordLine.
 */
#include "copy/install_record.h"

#include "copy/copy_errors.h"
#include "script/text_case.h"

namespace copy {
namespace {

// Digits from `at` up to a blank, which is passed; false for none, for
// another character or for no blank before `end`.
template <class T>
bool ParseNumber(const std::string& text, size_t& at, size_t end, unsigned base, T& value) {
  const size_t start = at;
  value = 0;
  for (; at < end && text[at] != ' '; ++at) {
    const char c = text[at];
    const unsigned d = c >= '0' && c <= '9'   ? c - '0'
                       : c >= 'a' && c <= 'f' ? c - 'a' + 10
                       : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                              : 99;
    // Nineteen digits at most: the largest such decimal, 9999999999999999999, still fits 64 bits,
    // so a size cannot wrap.
    if (d >= base || at - start >= 19) return false;
    value = static_cast<T>(value * base + d);
  }
  // At least one digit, and the loop must have stopped at a blank, not at the end; the increment
  // steps over that blank.
  return at > start && at++ < end;
}

// The line from `at` to `end` (its CR LF).
bool ParseLine(const std::string& text, size_t at, size_t end, InstallRecord& r) noexcept {
  // A match cannot run past the line's end, since no word holds a CR. On success `at` moves to the
  // text after the word.
  const auto starts = [&](const char* word, size_t size) {
    if (text.compare(at, size, word) != 0) return false;
    at += size;
    return true;
  };
  RecordEntry e;
  size_t pathEnd = end;
  if (starts("key ", 4)) {
    r.key = text.substr(at, end - at);
    return !r.key.empty();
  }
  if (starts("folder ", 7)) {
    e.kind = RecordEntry::Folder;
  } else if (starts("file ", 5)) {
    size_t crcAt = at;
    if (!ParseNumber(text, at, end, 10, e.size)) return false;
    crcAt = at;
    // Nine is eight hex digits and the blank passed after them. This also refuses longer numbers,
    // whose top digits a 32-bit value would have lost.
    if (!ParseNumber(text, at, end, 16, e.crc) || at - crcAt != 9) return false;
  } else if (starts("link ", 5)) {
    e.kind = RecordEntry::Link;
    pathEnd = text.find('|', at);
    // Covers both no '|' at all (npos is above any end) and one found only in a later line.
    if (pathEnd >= end) return false;
    e.target = text.substr(pathEnd + 1, end - pathEnd - 1);
  } else {
    return false;
  }
  e.path = text.substr(at, pathEnd - at);
  if (e.path.empty() || e.path.find('|') != std::string::npos ||
      e.target.find('|') != std::string::npos)
    return false;
  r.Add(e);
  return true;
}

}  // namespace

std::string FoldedPath(const std::string& path) noexcept {
  std::string folded = PathAsShown(path);
  script::UpperInPlace(folded);
  return folded;
}

bool SamePath(const std::string& a, const std::string& b) noexcept {
  return FoldedPath(a) == FoldedPath(b);
}

namespace {

uint32_t HashOf(RecordEntry::Kind kind, const std::string& folded) noexcept {
  uint32_t h = 2166136261u ^ static_cast<uint8_t>(kind);  // FNV-1a
  for (const char c : folded) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h;
}

}  // namespace

// The slot holding the entry of that kind and path, else the empty slot
// where it goes.
InstallRecord::Slot* InstallRecord::SlotOf(uint32_t hash, RecordEntry::Kind kind,
                                           const std::string& folded) noexcept {
  // The size is a power of two, so the mask wraps the index. The search ends because Add keeps
  // empty slots; it must not run on an empty table.
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.place == 0) return &slot;
    const RecordEntry& e = entries[slot.place - 1];
    if (slot.hash == hash && e.kind == kind && FoldedPath(e.path) == folded) return &slot;
  }
}

void InstallRecord::Add(const RecordEntry& entry) noexcept {
  // Growing comes before SlotOf, whose pointer the swap would leave stale. With 32 entries in 64
  // slots the table goes to 128; stored hashes are reused, so no path is folded again.
  if (entries.size() * 2 >= slots_.size()) {
    std::vector<Slot> grown(slots_.empty() ? 64 : slots_.size() * 2);
    slots_.swap(grown);
    const size_t mask = slots_.size() - 1;
    for (const Slot& old : grown) {
      if (!old.place) continue;
      size_t i = old.hash & mask;
      while (slots_[i].place) i = (i + 1) & mask;
      slots_[i] = old;
    }
  }
  const std::string folded = FoldedPath(entry.path);
  const uint32_t hash = HashOf(entry.kind, folded);
  Slot* slot = SlotOf(hash, entry.kind, folded);
  if (slot->place) {
    // The folded path and kind are equal, so the slot's hash and place stay right.
    entries[slot->place - 1] = entry;
  } else {
    entries.push_back(entry);
    *slot = {hash, static_cast<uint32_t>(entries.size())};
  }
}

uint64_t InstallRecord::TotalSize() const noexcept {
  uint64_t total = 0;
  for (const RecordEntry& e : entries) total += e.size;
  return total;
}

void AppendDecimal(std::string& to, uint64_t n) noexcept {
  char digits[20];
  int count = 0;
  // Digits come lowest first and are added in reverse; testing after the first digit makes 0 come
  // out as "0".
  do digits[count++] = static_cast<char>('0' + n % 10);
  while ((n /= 10) != 0);
  while (count) to += digits[--count];
}

std::string RecordLine(const RecordEntry& e) noexcept {
  const bool file = e.kind == RecordEntry::File;
  std::string line(e.kind == RecordEntry::Folder ? "folder " : file ? "file " : "link ");
  // The CRC is written from its top four bits down with zeros kept: 0xabcd gives 0000abcd, the
  // length ParseLine insists on.
  if (file) {
    AppendDecimal(line, e.size);
    line += ' ';
    // By hand: the library's formatting would bring its whole printf
    // into the installer.
    for (int shift = 28; shift >= 0; shift -= 4) line += "0123456789abcdef"[e.crc >> shift & 15];
    line += ' ';
  }
  line += e.path;
  if (e.kind == RecordEntry::Link) {
    line += '|';
    line += e.target;
  }
  line += "\r\n";
  return line;
}

std::string FormatRecord(const InstallRecord& record) noexcept {
  std::string text = kRecordHeader;
  if (!record.key.empty()) text += "key " + record.key + "\r\n";
  for (const RecordEntry& e : record.entries) text += RecordLine(e);
  return text;
}

// Entries are added to what the record already holds, and those read before a bad line stay in it
// when this returns false.
bool ParseRecord(const std::string& text, InstallRecord& record) noexcept {
  const size_t headerSize = sizeof kRecordHeader - 1;
  if (text.compare(0, headerSize, kRecordHeader) != 0) return false;
  size_t pos = headerSize;
  for (size_t end; (end = text.find("\r\n", pos)) != std::string::npos; pos = end + 2)
    if (!ParseLine(text, pos, end, record)) return false;
  return true;  // a last line cut short is left out
}

}  // namespace copy
