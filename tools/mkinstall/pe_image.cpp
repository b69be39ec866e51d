#include "pe_image.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "text_codec.h"

namespace pe {
namespace {

uint16_t Get16(const std::vector<uint8_t>& b, size_t o) {
  return static_cast<uint16_t>(b[o] | b[o + 1] << 8);
}
uint32_t Get32(const std::vector<uint8_t>& b, size_t o) {
  return static_cast<uint32_t>(b[o]) | static_cast<uint32_t>(b[o + 1]) << 8 |
         static_cast<uint32_t>(b[o + 2]) << 16 | static_cast<uint32_t>(b[o + 3]) << 24;
}
void Put16(std::vector<uint8_t>& b, size_t o, uint32_t v) {
  b[o] = static_cast<uint8_t>(v);
  b[o + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t o, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[o + i] = static_cast<uint8_t>(v >> (8 * i));
}

void Need(bool ok, const char* what);

// Rounded up to a multiple of a (a power of two, checked on reading), in
// 64 bits: a result past 32 bits is no position a PE image can have.
uint32_t AlignUp(uint64_t v, uint32_t a) {
  const uint64_t r = (v + a - 1) / a * a;
  Need(r <= 0xFFFFFFFFu, "a position past 4 GB");
  return static_cast<uint32_t>(r);
}

constexpr uint32_t kDirResource = 2, kDirSecurity = 4, kDirBaseReloc = 5;
constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint32_t kRsrcCharacteristics = 0x40000040;  // initialised data, readable
constexpr uint32_t kScnDiscardable = 0x02000000;
constexpr uint32_t kSymbolSize = 18;

// What the reader takes at most: far beyond any installer, far below what
// a crafted file would need to make list or build use much memory or time.
constexpr uint32_t kMaxSections = 96;           // the format's own limit
constexpr uint32_t kMaxResourceEntries = 200000;  // of all directories together
constexpr uint32_t kMaxNameLength = 1024;       // characters of one resource name
constexpr uint32_t kMaxFileAlign = 0x10000;     // 64 KB, the format's own limit
constexpr uint32_t kMaxSectionAlign = 0x200000;  // 2 MB, a large page

bool PowerOfTwo(uint32_t v) { return v && !(v & (v - 1)); }

// Offsets inside the optional header that differ between PE32 and PE32+.
struct OptLayout {
  uint32_t rvaCount, dirs;
};
constexpr OptLayout kOpt32{92, 96}, kOpt64{108, 112};
constexpr uint32_t kOptInitData = 8, kOptSectionAlign = 32, kOptFileAlign = 36,
                   kOptSizeOfImage = 56, kOptSizeOfHeaders = 60, kOptChecksum = 64;

void Need(bool ok, const char* what) {
  if (!ok) throw PeError(std::string("not a usable PE image: ") + what);
}

}  // namespace

ResKey ResKey::Name(const std::string& ascii) {
  ResKey k;
  k.isName = true;
  for (unsigned char c : ascii) k.name += static_cast<char16_t>(c);
  return k;
}

std::string ResKey::Text() const {
  if (!isName) return "#" + std::to_string(id);
  return tools::Utf16ToUtf8(name);
}

namespace {

char16_t Upper(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 32);  // Cyrillic
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 80);
  return c;
}

}  // namespace

bool ResKey::operator<(const ResKey& o) const {
  if (isName != o.isName) return isName;
  if (!isName) return id < o.id;
  size_t n = std::min(name.size(), o.name.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t a = Upper(name[i]), b = Upper(o.name[i]);
    if (a != b) return a < b;
  }
  if (name.size() != o.name.size()) return name.size() < o.name.size();
  return name < o.name;
}

// Every field is checked before it is used: offsets and sizes within the
// file and within 32 bits, alignments that are powers of two, sections in
// order. A refusal names what is wrong.
Image::Image(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
  const auto& b = bytes_;
  Need(b.size() >= 0x40 && b[0] == 'M' && b[1] == 'Z', "no MZ header");
  Need(b.size() <= 0xFFFFFFFFu, "larger than 4 GB");
  peOffset_ = Get32(b, 0x3C);
  Need(uint64_t(peOffset_) + 24 <= b.size() && !std::memcmp(&b[peOffset_], "PE\0\0", 4),
       "no PE signature");
  const uint32_t coff = peOffset_ + 4;
  const uint32_t nSections = Get16(b, coff + 2);
  const uint32_t optSize = Get16(b, coff + 16);
  Need(nSections <= kMaxSections, "more than 96 sections");
  optOffset_ = coff + 20;
  Need(uint64_t(optOffset_) + optSize <= b.size() && optSize >= 2, "optional header cut short");
  const uint16_t magic = Get16(b, optOffset_);
  Need(magic == 0x10b || magic == 0x20b, "unknown optional header magic");
  const bool is64 = magic == 0x20b;
  const OptLayout& L = is64 ? kOpt64 : kOpt32;
  Need(optSize >= L.dirs, "optional header too small");
  sectionAlign_ = Get32(b, optOffset_ + kOptSectionAlign);
  fileAlign_ = Get32(b, optOffset_ + kOptFileAlign);
  sizeOfHeaders_ = Get32(b, optOffset_ + kOptSizeOfHeaders);
  Need(PowerOfTwo(fileAlign_) && fileAlign_ <= kMaxFileAlign,
       "file alignment is no power of two up to 64 KB");
  Need(PowerOfTwo(sectionAlign_) && sectionAlign_ <= kMaxSectionAlign && sectionAlign_ >= fileAlign_,
       "section alignment is no power of two from the file alignment to 2 MB");
  dirCount_ = std::min<uint32_t>(Get32(b, optOffset_ + L.rvaCount), (optSize - L.dirs) / 8);
  dirOffset_ = optOffset_ + L.dirs;
  Need(dirCount_ > kDirResource, "no resource directory entry");
  sectionTable_ = optOffset_ + optSize;
  const uint64_t tableEnd = uint64_t(sectionTable_) + uint64_t(nSections) * kSectionHeaderSize;
  Need(tableEnd <= b.size(), "section table cut short");
  Need(sizeOfHeaders_ >= tableEnd && sizeOfHeaders_ <= b.size(),
       "headers' size outside the section table's end and the file's");
  uint64_t memEnd = 0;
  for (uint32_t i = 0; i < nSections; ++i) {
    Section s;
    s.headerOffset = sectionTable_ + i * kSectionHeaderSize;
    std::memcpy(s.name, &b[s.headerOffset], 8);
    s.virtualSize = Get32(b, s.headerOffset + 8);
    s.va = Get32(b, s.headerOffset + 12);
    s.rawSize = Get32(b, s.headerOffset + 16);
    s.rawPtr = Get32(b, s.headerOffset + 20);
    s.characteristics = Get32(b, s.headerOffset + 36);
    Need(uint64_t(s.rawPtr) + s.rawSize <= b.size() || s.rawSize == 0, "section data cut short");
    Need(s.va >= memEnd, "sections overlap or out of order");
    memEnd = uint64_t(s.va) + std::max(s.virtualSize, s.rawSize);
    Need(memEnd <= 0xFFFFFFFFu, "a section past 4 GB");
    sections_.push_back(s);
  }
  ReadResourceTree();
}

uint32_t Image::RvaToOffset(uint32_t rva, uint32_t size) const {
  for (const Section& s : sections_) {
    uint32_t span = std::max(s.virtualSize, s.rawSize);
    if (rva >= s.va && uint64_t(rva) + size <= uint64_t(s.va) + span) {
      Need(uint64_t(rva - s.va) + size <= s.rawSize, "resource data outside the file");
      return s.rawPtr + (rva - s.va);
    }
  }
  throw PeError("not a usable PE image: address outside every section");
}

// The tree must be a tree: no directory and no data entry is reached
// twice (else a small file could stand for any number of copies of its
// data), a name shared by several entries is read once, and the entries,
// the names' lengths and the data together stay within the limits above
// and the file's own size.
void Image::ReadResourceTree() {
  const auto& b = bytes_;
  const uint32_t rva = Get32(b, dirOffset_ + kDirResource * 8);
  const uint32_t size = Get32(b, dirOffset_ + kDirResource * 8 + 4);
  if (!rva || !size) return;
  const uint32_t base = RvaToOffset(rva, 16);
  const uint64_t end = b.size();
  std::set<uint32_t> dirsSeen, dataSeen;
  std::map<uint32_t, ResKey> names;  // by offset: read once however often named
  uint64_t entries = 0, dataBytes = 0;

  auto key = [&](uint32_t nameField) -> ResKey {
    if (!(nameField & 0x80000000u)) return ResKey::Id(nameField & 0xFFFF);
    const uint32_t at = nameField & 0x7FFFFFFFu;
    auto known = names.find(at);
    if (known != names.end()) return known->second;
    uint64_t o = uint64_t(base) + at;
    Need(o + 2 <= end, "resource name outside the file");
    uint32_t len = Get16(b, o);
    Need(len <= kMaxNameLength, "a resource name longer than 1024 characters");
    Need(o + 2 + 2ull * len <= end, "resource name outside the file");
    ResKey k;
    k.isName = true;
    for (uint32_t i = 0; i < len; ++i) k.name += static_cast<char16_t>(Get16(b, o + 2 + 2 * i));
    return names.emplace(at, std::move(k)).first->second;
  };

  // Three levels: type, name, language.
  std::vector<ResKey> path;
  auto walk = [&](auto& self, uint32_t dirOff, int level) -> void {
    Need(dirsSeen.insert(dirOff).second, "a resource directory reached twice");
    uint64_t o = uint64_t(base) + dirOff;
    Need(o + 16 <= end, "resource directory outside the file");
    uint32_t count = uint32_t(Get16(b, o + 12)) + Get16(b, o + 14);
    Need(o + 16 + 8ull * count <= end, "resource directory outside the file");
    entries += count;
    Need(entries <= kMaxResourceEntries, "more than 200000 resource entries");
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t e = static_cast<uint32_t>(o + 16 + 8 * i);
      ResKey k = key(Get32(b, e));
      uint32_t target = Get32(b, e + 4);
      path.push_back(k);
      if (target & 0x80000000u) {
        Need(level < 2, "resource tree deeper than three levels");
        self(self, target & 0x7FFFFFFFu, level + 1);
      } else {
        Need(level == 2, "resource data above the language level");
        Need(dataSeen.insert(target).second, "a resource data entry reached twice");
        uint64_t d = uint64_t(base) + target;
        Need(d + 16 <= end, "resource data entry outside the file");
        Resource r;
        r.type = path[0];
        r.name = path[1];
        r.lang = path[2].id;
        uint32_t dataRva = Get32(b, d), dataSize = Get32(b, d + 4);
        r.codePage = Get32(b, d + 8);
        dataBytes += dataSize;
        Need(dataBytes <= end, "resource data larger than the file (entries share their bytes)");
        if (dataSize) {
          uint32_t off = RvaToOffset(dataRva, dataSize);
          r.data.assign(b.begin() + off, b.begin() + off + dataSize);
        }
        resources_.push_back(std::move(r));
      }
      path.pop_back();
    }
  };
  walk(walk, 0, 0);
}

std::vector<uint8_t> BuildResourceSection(const std::vector<Resource>& resources,
                                          uint32_t sectionRva) {
  // type -> name -> language -> resource
  std::map<ResKey, std::map<ResKey, std::map<uint32_t, const Resource*>>> tree;
  for (const Resource& r : resources) {
    auto& slot = tree[r.type][r.name][r.lang];
    if (slot) throw PeError("two resources of type " + r.type.Text() + " named " +
                            r.name.Text() + " in language " + std::to_string(r.lang));
    slot = &r;
  }

  // Layout: every directory (breadth first), then the data entries, then
  // the name strings, then the data, each piece 8-aligned.
  auto dirSize = [](size_t n) { return 16 + 8 * static_cast<uint32_t>(n); };
  uint32_t dirsEnd = dirSize(tree.size());
  for (auto& t : tree) dirsEnd += dirSize(t.second.size());
  for (auto& t : tree)
    for (auto& n : t.second) dirsEnd += dirSize(n.second.size());
  uint64_t total = uint64_t(dirsEnd) + 16ull * resources.size();
  for (const Resource& r : resources) total += 2 + 2ull * (r.name.name.size() + r.type.name.size()) + r.data.size() + 8;
  Need(total + sectionRva <= 0xFFFFFFFFu, "resources past 4 GB");
  const uint32_t entriesStart = dirsEnd;
  const uint32_t stringsStart = entriesStart + 16 * static_cast<uint32_t>(resources.size());

  std::map<std::u16string, uint32_t> strings;  // name -> offset, shared
  uint32_t strEnd = stringsStart;
  auto addString = [&](const ResKey& k) {
    if (!k.isName || strings.count(k.name)) return;
    strings[k.name] = strEnd;
    strEnd += 2 + 2 * static_cast<uint32_t>(k.name.size());
  };
  for (auto& t : tree) {
    addString(t.first);
    for (auto& n : t.second) addString(n.first);
  }
  uint32_t dataPos = AlignUp(strEnd, 8);

  std::vector<uint8_t> out(dataPos);
  for (auto& s : strings) {
    Put16(out, s.second, static_cast<uint32_t>(s.first.size()));
    for (size_t i = 0; i < s.first.size(); ++i) Put16(out, s.second + 2 + 2 * i, s.first[i]);
  }

  auto nameField = [&](const ResKey& k) {
    return k.isName ? (0x80000000u | strings[k.name]) : k.id;
  };
  // Writes a directory header at `at` for the keys, children at `child`.
  auto writeDir = [&](uint32_t at, const std::vector<ResKey>& keys,
                      const std::vector<uint32_t>& targets) {
    uint32_t named = 0;
    for (const ResKey& k : keys) named += k.isName;
    Put16(out, at + 12, named);
    Put16(out, at + 14, static_cast<uint32_t>(keys.size()) - named);
    for (size_t i = 0; i < keys.size(); ++i) {
      Put32(out, at + 16 + 8 * i, nameField(keys[i]));
      Put32(out, at + 16 + 8 * i + 4, targets[i]);
    }
  };

  uint32_t nextDir = dirSize(tree.size());
  uint32_t nextEntry = entriesStart;
  std::vector<ResKey> typeKeys;
  std::vector<uint32_t> typeTargets;
  // Directories of level two follow all of level one; level three after.
  uint32_t level3 = nextDir;
  for (auto& t : tree) level3 += dirSize(t.second.size());
  for (auto& t : tree) {
    typeKeys.push_back(t.first);
    typeTargets.push_back(0x80000000u | nextDir);
    std::vector<ResKey> nameKeys;
    std::vector<uint32_t> nameTargets;
    for (auto& n : t.second) {
      nameKeys.push_back(n.first);
      nameTargets.push_back(0x80000000u | level3);
      std::vector<ResKey> langKeys;
      std::vector<uint32_t> langTargets;
      for (auto& l : n.second) {
        langKeys.push_back(ResKey::Id(l.first));
        langTargets.push_back(nextEntry);
        const Resource& r = *l.second;
        Put32(out, nextEntry, sectionRva + dataPos);
        Put32(out, nextEntry + 4, static_cast<uint32_t>(r.data.size()));
        Put32(out, nextEntry + 8, r.codePage);
        nextEntry += 16;
        out.insert(out.end(), r.data.begin(), r.data.end());
        out.resize(AlignUp(out.size(), 8));
        dataPos = static_cast<uint32_t>(out.size());
      }
      writeDir(level3, langKeys, langTargets);
      level3 += dirSize(langKeys.size());
    }
    writeDir(nextDir, nameKeys, nameTargets);
    nextDir += dirSize(nameKeys.size());
  }
  writeDir(0, typeKeys, typeTargets);
  return out;
}

uint32_t Checksum(const std::vector<uint8_t>& image, uint32_t checksumOffset) {
  uint64_t sum = 0;
  const size_t n = image.size();
  for (size_t i = 0; i < n; i += 2) {
    if (i == checksumOffset || i == checksumOffset + 2) continue;
    uint32_t word = image[i] | (i + 1 < n ? image[i + 1] << 8 : 0);
    sum += word;
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint32_t>(sum + n);
}

std::vector<uint8_t> Image::WithResources(const std::vector<Resource>& resources,
                                          WriteNotes* notes) const {
  WriteNotes localNotes;
  WriteNotes& nt = notes ? *notes : localNotes;
  const auto& b = bytes_;
  const uint32_t rsrcRva = Get32(b, dirOffset_ + kDirResource * 8);
  const uint32_t relocRva = dirCount_ > kDirBaseReloc ? Get32(b, dirOffset_ + kDirBaseReloc * 8) : 0;

  // The old resource section, if any: the one holding the directory.
  size_t at = sections_.size();
  for (size_t i = 0; i < sections_.size(); ++i) {
    const Section& s = sections_[i];
    if (rsrcRva && rsrcRva >= s.va && rsrcRva < s.va + std::max(s.virtualSize, s.rawSize)) at = i;
  }
  // Sections after it must be free to move: the base relocations, which
  // only their directory entry points at, and discardable sections that no
  // directory entry points at (MinGW's debug information).
  for (size_t i = at + 1; i < sections_.size(); ++i) {
    const Section& s = sections_[i];
    auto inside = [&](uint32_t rva) {
      return rva >= s.va && rva < s.va + std::max(s.virtualSize, 1u);
    };
    bool pointedAt = false;
    for (uint32_t d = 0; d < dirCount_; ++d)
      if (d != kDirSecurity && d != kDirBaseReloc && inside(Get32(b, dirOffset_ + d * 8)))
        pointedAt = true;
    bool movable = !pointedAt && (inside(relocRva) || (s.characteristics & kScnDiscardable));
    if (!movable)
      throw PeError(std::string("cannot rewrite resources: section '") + s.name +
                    "' follows the resource section");
  }
  for (size_t i = 0; i < at; ++i) {
    const Section& s = sections_[i];
    if (s.rawSize && at < sections_.size() && s.rawPtr > sections_[at].rawPtr)
      throw PeError(std::string("cannot rewrite resources: section '") + s.name +
                    "' lies after the resource section in the file");
  }

  const bool newSection = at == sections_.size();
  const uint32_t nSections = static_cast<uint32_t>(sections_.size() + (newSection ? 1 : 0));
  // File and memory positions where the resource section goes.
  uint32_t filePos = 0, memPos = 0;
  if (!newSection) {
    filePos = sections_[at].rawPtr;
    memPos = sections_[at].va;
    if (!sections_[at].rawSize) filePos = 0;
  }
  if (newSection || !filePos) {
    filePos = AlignUp(sizeOfHeaders_, fileAlign_);
    memPos = AlignUp(sizeOfHeaders_, sectionAlign_);
    for (size_t i = 0; i < at; ++i) {
      const Section& s = sections_[i];
      if (s.rawSize) filePos = std::max(filePos, AlignUp(uint64_t(s.rawPtr) + s.rawSize, fileAlign_));
      memPos = std::max(memPos, AlignUp(uint64_t(s.va) + std::max(s.virtualSize, s.rawSize), sectionAlign_));
    }
  }
  if (newSection) {
    uint32_t firstRaw = filePos;
    for (const Section& s : sections_)
      if (s.rawSize) firstRaw = std::min(firstRaw, s.rawPtr);
    if (sectionTable_ + nSections * kSectionHeaderSize > std::min(sizeOfHeaders_, firstRaw))
      throw PeError("cannot add a resource section: no room in the section table");
  }

  std::vector<uint8_t> rsrc = BuildResourceSection(resources, memPos);
  Need(rsrc.size() <= 0xFFFFFFFFu - memPos, "resources past 4 GB");
  const uint32_t rsrcVirtual = static_cast<uint32_t>(rsrc.size());
  const uint32_t rsrcRaw = AlignUp(rsrcVirtual, fileAlign_);
  rsrc.resize(rsrcRaw);

  // Everything before the resource section's data is copied as it is.
  std::vector<uint8_t> out(b.begin(), b.begin() + std::min<size_t>(filePos, b.size()));
  out.resize(filePos);
  out.insert(out.end(), rsrc.begin(), rsrc.end());

  auto putSection = [&](uint32_t index, const char* name, uint32_t vsize, uint32_t va,
                        uint32_t rawSize, uint32_t rawPtr, uint32_t characteristics) {
    uint32_t h = sectionTable_ + index * kSectionHeaderSize;
    std::memset(&out[h], 0, kSectionHeaderSize);
    std::memcpy(&out[h], name, std::min<size_t>(8, std::strlen(name)));
    Put32(out, h + 8, vsize);
    Put32(out, h + 12, va);
    Put32(out, h + 16, rawSize);
    Put32(out, h + 20, rawPtr);
    Put32(out, h + 36, characteristics);
  };
  uint32_t oldRaw = 0;
  if (newSection) {
    putSection(nSections - 1, ".rsrc", rsrcVirtual, memPos, rsrcRaw, filePos, kRsrcCharacteristics);
    Put16(out, peOffset_ + 4 + 2, nSections);
  } else {
    oldRaw = sections_[at].rawSize;
    uint32_t h = sections_[at].headerOffset;
    Put32(out, h + 8, rsrcVirtual);
    Put32(out, h + 16, rsrcRaw);
    Put32(out, h + 20, filePos);
  }
  uint32_t imageEnd = AlignUp(uint64_t(memPos) + rsrcVirtual, sectionAlign_);

  // The sections that followed move up behind the new one.
  for (size_t i = at + 1; i < sections_.size(); ++i) {
    const Section& s = sections_[i];
    uint32_t newVa = imageEnd;
    uint32_t newPtr = static_cast<uint32_t>(out.size());
    if (s.rawSize) out.insert(out.end(), b.begin() + s.rawPtr, b.begin() + s.rawPtr + s.rawSize);
    out.resize(AlignUp(out.size(), fileAlign_));
    Put32(out, s.headerOffset + 12, newVa);
    Put32(out, s.headerOffset + 20, s.rawSize ? newPtr : 0);
    for (uint32_t d = 0; d < dirCount_; ++d) {
      uint32_t rva = Get32(out, dirOffset_ + d * 8);
      if (d != kDirSecurity && rva >= s.va && rva < s.va + std::max(s.virtualSize, 1u))
        Put32(out, dirOffset_ + d * 8, rva - s.va + newVa);
    }
    imageEnd = AlignUp(uint64_t(newVa) + std::max(s.virtualSize, s.rawSize), sectionAlign_);
  }

  // Headers that describe the whole.
  Put32(out, dirOffset_ + kDirResource * 8, memPos);
  Put32(out, dirOffset_ + kDirResource * 8 + 4, rsrcVirtual);
  Put32(out, optOffset_ + kOptSizeOfImage, imageEnd);
  uint32_t initData = Get32(out, optOffset_ + kOptInitData);
  Put32(out, optOffset_ + kOptInitData, initData - oldRaw + rsrcRaw);
  // A signature signs the old bytes, and whatever trailed the image (a
  // symbol table, appended data) would keep the result from being signed.
  if (dirCount_ > kDirSecurity && Get32(out, dirOffset_ + kDirSecurity * 8)) {
    nt.droppedCertificate = true;
    Put32(out, dirOffset_ + kDirSecurity * 8, 0);
    Put32(out, dirOffset_ + kDirSecurity * 8 + 4, 0);
  }
  uint32_t imageFileEnd = 0;
  for (const Section& s : sections_) imageFileEnd = std::max(imageFileEnd, s.rawPtr + s.rawSize);
  // The COFF symbol table and its string table (which names the debug
  // sections) follow the sections; they move with them when whole.
  const uint32_t coff = peOffset_ + 4;
  const uint32_t symPtr = Get32(b, coff + 8), nSyms = Get32(b, coff + 12);
  if (symPtr || nSyms) {
    uint64_t strTable = uint64_t(symPtr) + uint64_t(nSyms) * kSymbolSize;
    uint64_t symEnd = strTable + 4 <= b.size() ? strTable + Get32(b, strTable) : 0;
    if (symPtr >= imageFileEnd && symEnd >= strTable + 4 && symEnd <= b.size()) {
      Put32(out, coff + 8, static_cast<uint32_t>(out.size()));
      out.insert(out.end(), b.begin() + symPtr, b.begin() + symEnd);
      imageFileEnd = static_cast<uint32_t>(symEnd);
    } else {
      nt.droppedSymbols = true;
      Put32(out, coff + 8, 0);
      Put32(out, coff + 12, 0);
    }
  }
  if (b.size() > imageFileEnd) nt.droppedOverlay = true;

  Put32(out, optOffset_ + kOptChecksum, Checksum(out, optOffset_ + kOptChecksum));
  return out;
}

}  // namespace pe
