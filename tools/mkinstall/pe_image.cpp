#include "pe_image.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "text_codec.h"

namespace pe {
namespace {

template <class Bytes>
uint16_t Get16(const Bytes& b, size_t o) {
  return static_cast<uint16_t>(b[o] | b[o + 1] << 8);
}
template <class Bytes>
uint32_t Get32(const Bytes& b, size_t o) {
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

// The format's structures, as offsets of their fields from the start of
// each and their sizes in the file; the names are those of winnt.h.
struct DosHeader {
  static constexpr uint32_t kSize = 0x40;
  static constexpr uint32_t kNewHeader = 0x3C;  // e_lfanew: where "PE\0\0" lies
};
constexpr uint32_t kPeSignatureSize = 4;
struct FileHeader {  // the COFF header, after the signature
  static constexpr uint32_t kNumberOfSections = 2, kPointerToSymbolTable = 8,
                            kNumberOfSymbols = 12, kSizeOfOptionalHeader = 16;
  static constexpr uint32_t kSize = 20;
};
struct OptionalHeader {  // the fields both PE32 and PE32+ keep in one place
  static constexpr uint32_t kMagic = 0, kSizeOfInitializedData = 8, kSectionAlignment = 32,
                            kFileAlignment = 36, kSizeOfImage = 56, kSizeOfHeaders = 60,
                            kCheckSum = 64;
  static constexpr uint16_t kMagicPe32 = 0x10b, kMagicPe32Plus = 0x20b;
};
// The two fields whose place differs between PE32 and PE32+: the number of
// data directory entries, and where the first entry starts.
struct OptLayout {
  uint32_t rvaCount, dirs;
};
constexpr OptLayout kOpt32{92, 96}, kOpt64{108, 112};
struct DataDirectory {  // one entry of the optional header's table
  static constexpr uint32_t kVirtualAddress = 0, kSize = 4;
  static constexpr uint32_t kLength = 8;
};
constexpr uint32_t kDirResource = 2, kDirSecurity = 4, kDirBaseReloc = 5;
struct SectionHeader {  // one entry of the section table
  static constexpr uint32_t kName = 0, kVirtualSize = 8, kVirtualAddress = 12,
                            kSizeOfRawData = 16, kPointerToRawData = 20, kCharacteristics = 36;
  static constexpr uint32_t kNameLength = 8, kSize = 40;
};
constexpr uint32_t kRsrcCharacteristics = 0x40000040;  // initialised data, readable
constexpr uint32_t kScnDiscardable = 0x02000000;
constexpr uint32_t kSymbolSize = 18;  // one entry of the COFF symbol table
struct ResourceDirectory {  // its entries follow it
  static constexpr uint32_t kNumberOfNamedEntries = 12, kNumberOfIdEntries = 14;
  static constexpr uint32_t kSize = 16;
};
struct ResourceDirectoryEntry {
  static constexpr uint32_t kName = 0, kOffsetToData = 4;
  static constexpr uint32_t kSize = 8;
  static constexpr uint32_t kNameIsString = 0x80000000u;     // in kName: the rest is an offset
  static constexpr uint32_t kDataIsDirectory = 0x80000000u;  // in kOffsetToData: likewise
};
struct ResourceDataEntry {
  static constexpr uint32_t kOffsetToData = 0, kSize = 4, kCodePage = 8;
  static constexpr uint32_t kLength = 16;
};

// What the reader takes at most: far beyond any installer, far below what
// a crafted file would need to make list or build use much memory or time.
constexpr uint32_t kMaxSections = 96;           // the format's own limit
constexpr uint32_t kMaxResourceEntries = 200000;  // of all directories together
constexpr uint32_t kMaxNameLength = 1024;       // characters of one resource name
constexpr uint32_t kMaxFileAlign = 0x10000;     // 64 KB, the format's own limit
constexpr uint32_t kMaxSectionAlign = 0x200000;  // 2 MB, a large page

bool PowerOfTwo(uint32_t v) { return v && !(v & (v - 1)); }

void Need(bool ok, const char* what) {
  if (!ok) throw PeError(std::string("not a usable PE image: ") + what);
}

// The size of a resource directory with `entries` entries.
uint32_t DirectorySize(size_t entries) {
  return ResourceDirectory::kSize + ResourceDirectoryEntry::kSize * static_cast<uint32_t>(entries);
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
Image::Image(std::vector<uint8_t> bytes) : owned_(std::move(bytes)) {
  bytes_ = ByteView{owned_.data(), owned_.size()};
  Read();
}

// What cannot be an image is told from its first bytes and its size,
// before the whole is mapped: a device's zeros or a sparse file of
// gigabytes costs two bytes of reading.
Image::Image(std::unique_ptr<tools::MappedFile> file) {
  const std::vector<uint8_t> head = file->Head(DosHeader::kSize);
  Need(head.size() >= DosHeader::kSize && head[0] == 'M' && head[1] == 'Z', "no MZ header");
  Need(file->size() <= 0xFFFFFFFFu, "larger than 4 GB");
  file->Map();
  mapped_ = std::move(file);
  bytes_ = ByteView{mapped_->data(), static_cast<size_t>(mapped_->size())};
  Read();
}

const std::vector<Resource>& Image::resources() const {
  if (!resourcesMade_) {
    for (const ResourceEntry& e : entries_) {
      Resource r;
      r.type = e.type;
      r.name = e.name;
      r.lang = e.lang;
      r.codePage = e.codePage;
      r.data.assign(e.data, e.data + e.size);
      resources_.push_back(std::move(r));
    }
    resourcesMade_ = true;
  }
  return resources_;
}

void Image::Read() {
  const auto& b = bytes_;
  Need(b.size() >= DosHeader::kSize && b[0] == 'M' && b[1] == 'Z', "no MZ header");
  Need(b.size() <= 0xFFFFFFFFu, "larger than 4 GB");
  peOffset_ = Get32(b, DosHeader::kNewHeader);
  Need(uint64_t(peOffset_) + kPeSignatureSize + FileHeader::kSize <= b.size() &&
           !std::memcmp(b.data() + peOffset_, "PE\0\0", kPeSignatureSize),
       "no PE signature");
  const uint32_t coff = FileHeaderOffset();
  const uint32_t nSections = Get16(b, coff + FileHeader::kNumberOfSections);
  const uint32_t optSize = Get16(b, coff + FileHeader::kSizeOfOptionalHeader);
  Need(nSections <= kMaxSections, "more than 96 sections");
  optOffset_ = coff + FileHeader::kSize;
  Need(uint64_t(optOffset_) + optSize <= b.size() && optSize >= 2, "optional header cut short");
  const uint16_t magic = Get16(b, optOffset_ + OptionalHeader::kMagic);
  Need(magic == OptionalHeader::kMagicPe32 || magic == OptionalHeader::kMagicPe32Plus,
       "unknown optional header magic");
  const OptLayout& L = magic == OptionalHeader::kMagicPe32Plus ? kOpt64 : kOpt32;
  Need(optSize >= L.dirs, "optional header too small");
  sectionAlign_ = Get32(b, optOffset_ + OptionalHeader::kSectionAlignment);
  fileAlign_ = Get32(b, optOffset_ + OptionalHeader::kFileAlignment);
  sizeOfHeaders_ = Get32(b, optOffset_ + OptionalHeader::kSizeOfHeaders);
  Need(PowerOfTwo(fileAlign_) && fileAlign_ <= kMaxFileAlign,
       "file alignment is no power of two up to 64 KB");
  Need(PowerOfTwo(sectionAlign_) && sectionAlign_ <= kMaxSectionAlign && sectionAlign_ >= fileAlign_,
       "section alignment is no power of two from the file alignment to 2 MB");
  dirCount_ = std::min<uint32_t>(Get32(b, optOffset_ + L.rvaCount),
                                 (optSize - L.dirs) / DataDirectory::kLength);
  dirOffset_ = optOffset_ + L.dirs;
  Need(dirCount_ > kDirResource, "no resource directory entry");
  sectionTable_ = optOffset_ + optSize;
  const uint64_t tableEnd = uint64_t(sectionTable_) + uint64_t(nSections) * SectionHeader::kSize;
  Need(tableEnd <= b.size(), "section table cut short");
  Need(sizeOfHeaders_ >= tableEnd && sizeOfHeaders_ <= b.size(),
       "headers' size outside the section table's end and the file's");
  uint64_t memEnd = 0;
  for (uint32_t i = 0; i < nSections; ++i) {
    Section s;
    s.headerOffset = sectionTable_ + i * SectionHeader::kSize;
    std::memcpy(s.name, b.data() + s.headerOffset + SectionHeader::kName, SectionHeader::kNameLength);
    s.virtualSize = Get32(b, s.headerOffset + SectionHeader::kVirtualSize);
    s.va = Get32(b, s.headerOffset + SectionHeader::kVirtualAddress);
    s.rawSize = Get32(b, s.headerOffset + SectionHeader::kSizeOfRawData);
    s.rawPtr = Get32(b, s.headerOffset + SectionHeader::kPointerToRawData);
    s.characteristics = Get32(b, s.headerOffset + SectionHeader::kCharacteristics);
    Need(uint64_t(s.rawPtr) + s.rawSize <= b.size() || s.rawSize == 0, "section data cut short");
    Need(s.va >= memEnd, "sections overlap or out of order");
    memEnd = uint64_t(s.va) + std::max(s.virtualSize, s.rawSize);
    Need(memEnd <= 0xFFFFFFFFu, "a section past 4 GB");
    sections_.push_back(s);
  }
  ReadResourceTree();
}

uint32_t Image::FileHeaderOffset() const { return peOffset_ + kPeSignatureSize; }

uint32_t Image::DirectoryEntry(uint32_t index) const {
  return dirOffset_ + index * DataDirectory::kLength;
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
  const uint32_t rva = Get32(b, DirectoryEntry(kDirResource) + DataDirectory::kVirtualAddress);
  const uint32_t size = Get32(b, DirectoryEntry(kDirResource) + DataDirectory::kSize);
  if (!rva || !size) return;
  const uint32_t base = RvaToOffset(rva, ResourceDirectory::kSize);
  const uint64_t end = b.size();
  std::set<uint32_t> dirsSeen, dataSeen;
  std::map<uint32_t, ResKey> names;  // by offset: read once however often named
  uint64_t entries = 0, dataBytes = 0, nameBytes = 0;

  // Every entry named by a string holds its own copy of the name, and
  // names may overlap in the file or be shared by any number of entries:
  // so all of them together, counted once per entry, may take no more
  // bytes (two per character) than the file has. A real image stores each
  // name once and uses it once or twice.
  auto key = [&](uint32_t nameField) -> ResKey {
    if (!(nameField & ResourceDirectoryEntry::kNameIsString)) return ResKey::Id(nameField & 0xFFFF);
    const uint32_t at = nameField & ~ResourceDirectoryEntry::kNameIsString;
    auto known = names.find(at);
    if (known != names.end()) {
      nameBytes += 2 * known->second.name.size();
      Need(nameBytes <= end, "resource names larger than the file (entries share their names)");
      return known->second;
    }
    uint64_t o = uint64_t(base) + at;
    Need(o + 2 <= end, "resource name outside the file");
    uint32_t len = Get16(b, o);
    Need(len <= kMaxNameLength, "a resource name longer than 1024 characters");
    Need(o + 2 + 2ull * len <= end, "resource name outside the file");
    nameBytes += 2ull * len;
    Need(nameBytes <= end, "resource names larger than the file (entries share their names)");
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
    Need(o + ResourceDirectory::kSize <= end, "resource directory outside the file");
    uint32_t count = uint32_t(Get16(b, o + ResourceDirectory::kNumberOfNamedEntries)) +
                     Get16(b, o + ResourceDirectory::kNumberOfIdEntries);
    Need(o + DirectorySize(0) + uint64_t(ResourceDirectoryEntry::kSize) * count <= end,
         "resource directory outside the file");
    entries += count;
    Need(entries <= kMaxResourceEntries, "more than 200000 resource entries");
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t e = static_cast<uint32_t>(o + DirectorySize(i));
      ResKey k = key(Get32(b, e + ResourceDirectoryEntry::kName));
      uint32_t target = Get32(b, e + ResourceDirectoryEntry::kOffsetToData);
      path.push_back(k);
      if (target & ResourceDirectoryEntry::kDataIsDirectory) {
        Need(level < 2, "resource tree deeper than three levels");
        self(self, target & ~ResourceDirectoryEntry::kDataIsDirectory, level + 1);
      } else {
        Need(level == 2, "resource data above the language level");
        Need(dataSeen.insert(target).second, "a resource data entry reached twice");
        uint64_t d = uint64_t(base) + target;
        Need(d + ResourceDataEntry::kLength <= end, "resource data entry outside the file");
        ResourceEntry r;
        r.type = path[0];
        r.name = path[1];
        r.lang = path[2].id;
        uint32_t dataRva = Get32(b, d + ResourceDataEntry::kOffsetToData);
        uint32_t dataSize = Get32(b, d + ResourceDataEntry::kSize);
        r.codePage = Get32(b, d + ResourceDataEntry::kCodePage);
        dataBytes += dataSize;
        Need(dataBytes <= end, "resource data larger than the file (entries share their bytes)");
        if (dataSize) {
          r.data = b.data() + RvaToOffset(dataRva, dataSize);
          r.size = dataSize;
        }
        entries_.push_back(std::move(r));
      }
      path.pop_back();
    }
  };
  walk(walk, 0, 0);
}

ResourceSectionLayout LayOutResourceSection(const std::vector<Resource>& resources,
                                            uint32_t sectionRva) {
  ResourceSectionLayout layout;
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
  uint32_t dirsEnd = DirectorySize(tree.size());
  for (auto& t : tree) dirsEnd += DirectorySize(t.second.size());
  for (auto& t : tree)
    for (auto& n : t.second) dirsEnd += DirectorySize(n.second.size());
  uint64_t total = uint64_t(dirsEnd) + uint64_t(ResourceDataEntry::kLength) * resources.size();
  for (const Resource& r : resources)
    total += 2 + 2ull * (r.name.name.size() + r.type.name.size()) + r.Size() + 8;
  Need(total + sectionRva <= 0xFFFFFFFFu, "resources past 4 GB");
  const uint32_t entriesStart = dirsEnd;
  const uint32_t stringsStart =
      entriesStart + ResourceDataEntry::kLength * static_cast<uint32_t>(resources.size());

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
  uint64_t dataPos = AlignUp(strEnd, 8);

  std::vector<uint8_t>& out = layout.head;
  out.resize(dataPos);
  for (auto& s : strings) {
    Put16(out, s.second, static_cast<uint32_t>(s.first.size()));
    for (size_t i = 0; i < s.first.size(); ++i) Put16(out, s.second + 2 + 2 * i, s.first[i]);
  }

  auto nameField = [&](const ResKey& k) {
    return k.isName ? (ResourceDirectoryEntry::kNameIsString | strings[k.name]) : k.id;
  };
  // Writes a directory at `at` for the keys, each pointing at its target.
  auto writeDir = [&](uint32_t at, const std::vector<ResKey>& keys,
                      const std::vector<uint32_t>& targets) {
    uint32_t named = 0;
    for (const ResKey& k : keys) named += k.isName;
    Put16(out, at + ResourceDirectory::kNumberOfNamedEntries, named);
    Put16(out, at + ResourceDirectory::kNumberOfIdEntries, static_cast<uint32_t>(keys.size()) - named);
    for (size_t i = 0; i < keys.size(); ++i) {
      const uint32_t entry = at + DirectorySize(i);
      Put32(out, entry + ResourceDirectoryEntry::kName, nameField(keys[i]));
      Put32(out, entry + ResourceDirectoryEntry::kOffsetToData, targets[i]);
    }
  };

  uint32_t nextDir = DirectorySize(tree.size());
  uint32_t nextEntry = entriesStart;
  std::vector<ResKey> typeKeys;
  std::vector<uint32_t> typeTargets;
  // Directories of level two follow all of level one; level three after.
  uint32_t level3 = nextDir;
  for (auto& t : tree) level3 += DirectorySize(t.second.size());
  for (auto& t : tree) {
    typeKeys.push_back(t.first);
    typeTargets.push_back(ResourceDirectoryEntry::kDataIsDirectory | nextDir);
    std::vector<ResKey> nameKeys;
    std::vector<uint32_t> nameTargets;
    for (auto& n : t.second) {
      nameKeys.push_back(n.first);
      nameTargets.push_back(ResourceDirectoryEntry::kDataIsDirectory | level3);
      std::vector<ResKey> langKeys;
      std::vector<uint32_t> langTargets;
      for (auto& l : n.second) {
        langKeys.push_back(ResKey::Id(l.first));
        langTargets.push_back(nextEntry);
        const Resource& r = *l.second;
        Put32(out, nextEntry + ResourceDataEntry::kOffsetToData,
              static_cast<uint32_t>(sectionRva + dataPos));
        Put32(out, nextEntry + ResourceDataEntry::kSize, static_cast<uint32_t>(r.Size()));
        Put32(out, nextEntry + ResourceDataEntry::kCodePage, r.codePage);
        nextEntry += ResourceDataEntry::kLength;
        layout.order.push_back(&r);
        dataPos = (dataPos + r.Size() + 7) / 8 * 8;
      }
      writeDir(level3, langKeys, langTargets);
      level3 += DirectorySize(langKeys.size());
    }
    writeDir(nextDir, nameKeys, nameTargets);
    nextDir += DirectorySize(nameKeys.size());
  }
  writeDir(0, typeKeys, typeTargets);
  layout.size = dataPos;
  return layout;
}

namespace {

// Every piece of a resource section in order, padding included.
void EmitResourceSection(const ResourceSectionLayout& layout, const Image::Put& put) {
  static const uint8_t kZeros[8] = {};
  put(layout.head.data(), layout.head.size());
  for (const Resource* r : layout.order) {
    uint64_t size = 0;
    if (r->external) {
      r->external([&](const uint8_t* d, size_t n) {
        size += n;
        put(d, n);
      });
      if (size != r->externalSize)
        throw PeError("a resource's bytes changed while they were written");
    } else {
      size = r->data.size();
      put(r->data.data(), r->data.size());
    }
    if (size % 8) put(kZeros, 8 - size % 8);
  }
}

// The PE checksum summed as the bytes go by: 16-bit little-endian words,
// folded as they are added, the checksum field itself left out.
class ChecksumSum {
 public:
  explicit ChecksumSum(uint64_t checksumOffset) : skip_(checksumOffset) {}
  void Add(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i, ++pos_) {
      if (!(pos_ & 1)) {
        low_ = p[i];
        continue;
      }
      AddWord(pos_ - 1, low_ | uint32_t(p[i]) << 8);
    }
  }
  uint32_t Finish() {
    if (pos_ & 1) AddWord(pos_ - 1, low_);
    sum_ = (sum_ & 0xFFFF) + (sum_ >> 16);
    return static_cast<uint32_t>(sum_ + pos_);
  }

 private:
  void AddWord(uint64_t at, uint32_t word) {
    if (at == skip_ || at == skip_ + 2) return;
    sum_ += word;
    sum_ = (sum_ & 0xFFFF) + (sum_ >> 16);
  }
  uint64_t skip_, pos_ = 0, sum_ = 0;
  uint32_t low_ = 0;
};

}  // namespace

std::vector<uint8_t> BuildResourceSection(const std::vector<Resource>& resources,
                                          uint32_t sectionRva) {
  const ResourceSectionLayout layout = LayOutResourceSection(resources, sectionRva);
  std::vector<uint8_t> out;
  out.reserve(layout.size);
  EmitResourceSection(layout, [&](const uint8_t* d, size_t n) { out.insert(out.end(), d, d + n); });
  return out;
}

uint32_t Checksum(const std::vector<uint8_t>& image, uint32_t checksumOffset) {
  ChecksumSum sum(checksumOffset);
  sum.Add(image.data(), image.size());
  return sum.Finish();
}

namespace {

// A section header written afresh, its other fields zero.
struct SectionFields {
  const char* name;
  uint32_t virtualSize, va, rawSize, rawPtr, characteristics;
};

void WriteSectionHeader(std::vector<uint8_t>& out, uint32_t at, const SectionFields& s) {
  std::memset(&out[at], 0, SectionHeader::kSize);
  std::memcpy(&out[at + SectionHeader::kName], s.name,
              std::min<size_t>(SectionHeader::kNameLength, std::strlen(s.name)));
  Put32(out, at + SectionHeader::kVirtualSize, s.virtualSize);
  Put32(out, at + SectionHeader::kVirtualAddress, s.va);
  Put32(out, at + SectionHeader::kSizeOfRawData, s.rawSize);
  Put32(out, at + SectionHeader::kPointerToRawData, s.rawPtr);
  Put32(out, at + SectionHeader::kCharacteristics, s.characteristics);
}

}  // namespace

// The one holding the resource directory, if any.
size_t Image::OldResourceSection() const {
  const uint32_t rsrcRva = Get32(bytes_, DirectoryEntry(kDirResource) + DataDirectory::kVirtualAddress);
  size_t at = sections_.size();
  for (size_t i = 0; i < sections_.size(); ++i) {
    const Section& s = sections_[i];
    if (rsrcRva && rsrcRva >= s.va && rsrcRva < s.va + std::max(s.virtualSize, s.rawSize)) at = i;
  }
  return at;
}

// Sections after it must be free to move: the base relocations, which
// only their directory entry points at, and discardable sections that no
// directory entry points at (MinGW's debug information). Sections before
// it must lie before it in the file as well.
void Image::CheckSectionsCanMove(size_t rsrc) const {
  const uint32_t relocRva =
      dirCount_ > kDirBaseReloc
          ? Get32(bytes_, DirectoryEntry(kDirBaseReloc) + DataDirectory::kVirtualAddress)
          : 0;
  for (size_t i = rsrc + 1; i < sections_.size(); ++i) {
    const Section& s = sections_[i];
    auto inside = [&](uint32_t rva) {
      return rva >= s.va && rva < s.va + std::max(s.virtualSize, 1u);
    };
    bool pointedAt = false;
    for (uint32_t d = 0; d < dirCount_; ++d)
      if (d != kDirSecurity && d != kDirBaseReloc &&
          inside(Get32(bytes_, DirectoryEntry(d) + DataDirectory::kVirtualAddress)))
        pointedAt = true;
    bool movable = !pointedAt && (inside(relocRva) || (s.characteristics & kScnDiscardable));
    if (!movable)
      throw PeError(std::string("cannot rewrite resources: section '") + s.name +
                    "' follows the resource section");
  }
  for (size_t i = 0; i < rsrc; ++i) {
    const Section& s = sections_[i];
    if (s.rawSize && rsrc < sections_.size() && s.rawPtr > sections_[rsrc].rawPtr)
      throw PeError(std::string("cannot rewrite resources: section '") + s.name +
                    "' lies after the resource section in the file");
  }
}

// Where the old section was; where it had no bytes in the file, or there
// was none, behind the sections before it, in the file and in memory. A
// new section needs a free entry in the section table.
Image::ResourcePlace Image::PlaceResources(size_t rsrc) const {
  ResourcePlace p;
  p.index = rsrc;
  p.added = rsrc == sections_.size();
  if (!p.added) {
    p.filePos = sections_[rsrc].rawPtr;
    p.memPos = sections_[rsrc].va;
    if (!sections_[rsrc].rawSize) p.filePos = 0;
  }
  if (p.added || !p.filePos) {
    p.filePos = AlignUp(sizeOfHeaders_, fileAlign_);
    p.memPos = AlignUp(sizeOfHeaders_, sectionAlign_);
    for (size_t i = 0; i < rsrc; ++i) {
      const Section& s = sections_[i];
      if (s.rawSize) p.filePos = std::max(p.filePos, AlignUp(uint64_t(s.rawPtr) + s.rawSize, fileAlign_));
      p.memPos = std::max(p.memPos, AlignUp(uint64_t(s.va) + std::max(s.virtualSize, s.rawSize), sectionAlign_));
    }
  }
  if (p.added) {
    const uint32_t nSections = static_cast<uint32_t>(sections_.size() + 1);
    uint32_t firstRaw = p.filePos;
    for (const Section& s : sections_)
      if (s.rawSize) firstRaw = std::min(firstRaw, s.rawPtr);
    if (sectionTable_ + nSections * SectionHeader::kSize > std::min(sizeOfHeaders_, firstRaw))
      throw PeError("cannot add a resource section: no room in the section table");
  }
  return p;
}

void Image::WriteResourceHeader(std::vector<uint8_t>& out, const ResourcePlace& place,
                                uint32_t virtualSize, uint32_t rawSize) const {
  if (place.added) {
    const uint32_t nSections = static_cast<uint32_t>(sections_.size() + 1);
    WriteSectionHeader(out, sectionTable_ + (nSections - 1) * SectionHeader::kSize,
                       {".rsrc", virtualSize, place.memPos, rawSize, place.filePos,
                        kRsrcCharacteristics});
    Put16(out, FileHeaderOffset() + FileHeader::kNumberOfSections, nSections);
    return;
  }
  const uint32_t h = sections_[place.index].headerOffset;
  Put32(out, h + SectionHeader::kVirtualSize, virtualSize);
  Put32(out, h + SectionHeader::kSizeOfRawData, rawSize);
  Put32(out, h + SectionHeader::kPointerToRawData, place.filePos);
}

// The sections that followed the resource section move up behind it, from
// `imageEnd` on in memory and from the end of `out` in the file, and the
// directory entries pointing into them with them. Returns the image's new
// end in memory.
uint32_t Image::MoveFollowingSections(std::vector<uint8_t>& out, std::vector<uint8_t>& tail,
                                      uint64_t tailPos, const ResourcePlace& place,
                                      uint32_t imageEnd) const {
  const auto& b = bytes_;
  for (size_t i = place.index + 1; i < sections_.size(); ++i) {
    const Section& s = sections_[i];
    const uint32_t newVa = imageEnd;
    Need(tailPos + tail.size() <= 0xFFFFFFFFu, "an image past 4 GB");
    const uint32_t newPtr = static_cast<uint32_t>(tailPos + tail.size());
    if (s.rawSize) tail.insert(tail.end(), b.begin() + s.rawPtr, b.begin() + s.rawPtr + s.rawSize);
    tail.resize(AlignUp(tailPos + tail.size(), fileAlign_) - tailPos);
    Put32(out, s.headerOffset + SectionHeader::kVirtualAddress, newVa);
    Put32(out, s.headerOffset + SectionHeader::kPointerToRawData, s.rawSize ? newPtr : 0);
    for (uint32_t d = 0; d < dirCount_; ++d) {
      const uint32_t field = DirectoryEntry(d) + DataDirectory::kVirtualAddress;
      const uint32_t rva = Get32(out, field);
      if (d != kDirSecurity && rva >= s.va && rva < s.va + std::max(s.virtualSize, 1u))
        Put32(out, field, rva - s.va + newVa);
    }
    imageEnd = AlignUp(uint64_t(newVa) + std::max(s.virtualSize, s.rawSize), sectionAlign_);
  }
  return imageEnd;
}

// The optional header's fields that describe the whole image. A signature
// signs the old bytes, so its directory entry goes.
void Image::UpdateImageHeaders(std::vector<uint8_t>& out, const ResourcePlace& place,
                               uint32_t virtualSize, uint32_t rawSize, uint32_t imageEnd,
                               WriteNotes& notes) const {
  const uint32_t rsrcEntry = DirectoryEntry(kDirResource);
  Put32(out, rsrcEntry + DataDirectory::kVirtualAddress, place.memPos);
  Put32(out, rsrcEntry + DataDirectory::kSize, virtualSize);
  Put32(out, optOffset_ + OptionalHeader::kSizeOfImage, imageEnd);
  const uint32_t oldRaw = place.added ? 0 : sections_[place.index].rawSize;
  const uint32_t initData = Get32(out, optOffset_ + OptionalHeader::kSizeOfInitializedData);
  Put32(out, optOffset_ + OptionalHeader::kSizeOfInitializedData, initData - oldRaw + rawSize);
  const uint32_t securityEntry = DirectoryEntry(kDirSecurity);
  if (dirCount_ > kDirSecurity && Get32(out, securityEntry + DataDirectory::kVirtualAddress)) {
    notes.droppedCertificate = true;
    Put32(out, securityEntry + DataDirectory::kVirtualAddress, 0);
    Put32(out, securityEntry + DataDirectory::kSize, 0);
  }
}

// The COFF symbol table and its string table (which names the debug
// sections) follow the sections; they move with them when whole and are
// dropped otherwise, since whatever trailed the image would keep the result
// from being signed. Returns where, in the old file, what the new image
// carries of it ends.
uint32_t Image::CarrySymbolTable(std::vector<uint8_t>& out, std::vector<uint8_t>& tail,
                                 uint64_t tailPos, WriteNotes& notes) const {
  const auto& b = bytes_;
  uint32_t carriedEnd = 0;
  for (const Section& s : sections_) carriedEnd = std::max(carriedEnd, s.rawPtr + s.rawSize);
  const uint32_t coff = FileHeaderOffset();
  const uint32_t symPtr = Get32(b, coff + FileHeader::kPointerToSymbolTable);
  const uint32_t nSyms = Get32(b, coff + FileHeader::kNumberOfSymbols);
  if (!symPtr && !nSyms) return carriedEnd;
  const uint64_t strTable = uint64_t(symPtr) + uint64_t(nSyms) * kSymbolSize;
  const uint64_t symEnd = strTable + 4 <= b.size() ? strTable + Get32(b, strTable) : 0;
  if (symPtr >= carriedEnd && symEnd >= strTable + 4 && symEnd <= b.size()) {
    Need(tailPos + tail.size() <= 0xFFFFFFFFu, "an image past 4 GB");
    Put32(out, coff + FileHeader::kPointerToSymbolTable,
          static_cast<uint32_t>(tailPos + tail.size()));
    tail.insert(tail.end(), b.begin() + symPtr, b.begin() + symEnd);
    return static_cast<uint32_t>(symEnd);
  }
  notes.droppedSymbols = true;
  Put32(out, coff + FileHeader::kPointerToSymbolTable, 0);
  Put32(out, coff + FileHeader::kNumberOfSymbols, 0);
  return carriedEnd;
}

uint64_t Image::WriteWithResources(const std::vector<Resource>& resources, const Put& put,
                                   WriteNotes* notes,
                                   const std::function<void(uint64_t size)>& sized) const {
  WriteNotes localNotes;
  WriteNotes& nt = notes ? *notes : localNotes;
  const size_t oldSection = OldResourceSection();
  CheckSectionsCanMove(oldSection);
  const ResourcePlace place = PlaceResources(oldSection);

  const ResourceSectionLayout rsrc = LayOutResourceSection(resources, place.memPos);
  Need(rsrc.size <= 0xFFFFFFFFu - place.memPos, "resources past 4 GB");
  const uint32_t rsrcVirtual = static_cast<uint32_t>(rsrc.size);
  const uint32_t rsrcRaw = AlignUp(rsrcVirtual, fileAlign_);

  // Everything before the resource section's data is copied as it is;
  // every header that changes lies there. What followed the section moves
  // behind it, into `tail`.
  std::vector<uint8_t> head(bytes_.begin(),
                            bytes_.begin() + std::min<size_t>(place.filePos, bytes_.size()));
  head.resize(place.filePos);
  const uint64_t tailPos = uint64_t(place.filePos) + rsrcRaw;
  std::vector<uint8_t> tail;
  WriteResourceHeader(head, place, rsrcVirtual, rsrcRaw);
  const uint32_t imageEnd = MoveFollowingSections(
      head, tail, tailPos, place, AlignUp(uint64_t(place.memPos) + rsrcVirtual, sectionAlign_));
  UpdateImageHeaders(head, place, rsrcVirtual, rsrcRaw, imageEnd, nt);
  if (bytes_.size() > CarrySymbolTable(head, tail, tailPos, nt)) nt.droppedOverlay = true;
  const uint64_t total = tailPos + tail.size();
  if (sized) sized(total);

  // Twice through the resources' bytes: once for the checksum in the
  // headers, once to write them after those headers.
  const std::vector<uint8_t> padding(rsrcRaw - rsrcVirtual);
  auto emit = [&](const Put& to) {
    to(head.data(), head.size());
    EmitResourceSection(rsrc, to);
    to(padding.data(), padding.size());
    to(tail.data(), tail.size());
  };
  const uint32_t checksum = optOffset_ + OptionalHeader::kCheckSum;
  ChecksumSum sum(checksum);
  emit([&](const uint8_t* d, size_t n) { sum.Add(d, n); });
  Put32(head, checksum, sum.Finish());
  uint64_t written = 0;
  emit([&](const uint8_t* d, size_t n) {
    written += n;
    if (n) put(d, n);
  });
  Need(written == total, "an image of another size than laid out");
  return total;
}

std::vector<uint8_t> Image::WithResources(const std::vector<Resource>& resources,
                                          WriteNotes* notes) const {
  std::vector<uint8_t> out;
  WriteWithResources(
      resources, [&](const uint8_t* d, size_t n) { out.insert(out.end(), d, d + n); }, notes,
      [&](uint64_t size) { out.reserve(size); });
  return out;
}

}  // namespace pe
