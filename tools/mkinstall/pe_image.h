// A portable reader and writer for the one part of a Windows executable
// that the packager changes: its resource section. Both PE32 and PE32+.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "io.h"

namespace pe {

struct PeError : tools::ToolError {
  using tools::ToolError::ToolError;
};

// A resource directory key: a number, or a UTF-16 name.
struct ResKey {
  bool isName = false;
  uint32_t id = 0;
  std::u16string name;

  static ResKey Id(uint32_t id) { return ResKey{false, id, {}}; }
  static ResKey Name(const std::string& ascii);  // bytes taken as Latin-1
  std::string Text() const;                      // "#10" or the name, UTF-8
  bool operator==(const ResKey& o) const {
    return isName == o.isName && (isName ? name == o.name : id == o.id);
  }
  bool operator!=(const ResKey& o) const { return !(*this == o); }
  // Windows' order: names first, upper-cased ordinal, shorter prefix
  // first; then numbers ascending. The loader searches binarily.
  bool operator<(const ResKey& o) const;
};

struct Resource {
  ResKey type;
  ResKey name;
  uint32_t lang = 0;
  uint32_t codePage = 0;
  std::vector<uint8_t> data;
  // Or bytes that lie elsewhere (a spool file), `externalSize` of them,
  // which `external` hands over a piece at a time only when they are
  // written; it may be asked more than once.
  uint64_t externalSize = 0;
  std::function<void(const std::function<void(const uint8_t*, size_t)>& put)> external;

  uint64_t Size() const { return external ? externalSize : data.size(); }
};

// One leaf of an image's resource tree, its bytes where the image holds
// them: valid as long as the image.
struct ResourceEntry {
  ResKey type;
  ResKey name;
  uint32_t lang = 0;
  uint32_t codePage = 0;
  const uint8_t* data = nullptr;
  size_t size = 0;
};

// Bytes someone else holds.
struct ByteView {
  const uint8_t* p = nullptr;
  size_t n = 0;
  size_t size() const { return n; }
  const uint8_t* data() const { return p; }
  const uint8_t* begin() const { return p; }
  const uint8_t* end() const { return p + n; }
  uint8_t operator[](size_t i) const { return p[i]; }
};

// What a rewrite had to drop from the input, for the caller to mention.
struct WriteNotes {
  bool droppedCertificate = false;
  bool droppedOverlay = false;
  bool droppedSymbols = false;
};

class Image {
 public:
  // Throws PeError with what is wrong when bytes are no PE image this
  // reader can handle.
  explicit Image(std::vector<uint8_t> bytes);
  // An installer read where it lies: nothing is copied, and only what is
  // looked at is read.
  explicit Image(std::unique_ptr<tools::MappedFile> file);
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // Every leaf of the resource tree, in directory order, with its bytes
  // where the image holds them.
  const std::vector<ResourceEntry>& entries() const { return entries_; }
  // The same with copies of their bytes, for a new image.
  const std::vector<Resource>& resources() const;
  // The file the image was read from, when it was mapped.
  const tools::MappedFile* mapped() const { return mapped_.get(); }

  // The image with a resource section holding exactly `resources`, laid
  // out afresh. Nothing else in the image moves except what nothing points
  // at by address and may follow the old resource section: base
  // relocations, discardable (debug) sections and the COFF symbol table.
  // Deterministic: the directory carries no time stamp and the order is
  // Windows' own.
  std::vector<uint8_t> WithResources(const std::vector<Resource>& resources,
                                     WriteNotes* notes = nullptr) const;

  using Put = std::function<void(const uint8_t* data, size_t size)>;
  // The same image handed to `put` a piece at a time, the resources' bytes
  // as they are written, so that memory holds no more than the headers and
  // one piece. `sized` hears the image's size before its first byte and
  // may refuse it by throwing. Returns the size.
  uint64_t WriteWithResources(const std::vector<Resource>& resources, const Put& put,
                              WriteNotes* notes = nullptr,
                              const std::function<void(uint64_t size)>& sized = nullptr) const;

 private:
  struct Section {
    char name[9] = {};
    uint32_t virtualSize = 0, va = 0, rawSize = 0, rawPtr = 0, characteristics = 0;
    uint32_t headerOffset = 0;  // of its entry in the section table
  };

  // Where a rewrite puts the resource section.
  struct ResourcePlace {
    size_t index = 0;    // of the old resource section; sections_.size() when there is none
    bool added = false;  // a section header is added for it
    uint32_t filePos = 0, memPos = 0;  // where its bytes go in the file and in memory
  };

  uint32_t FileHeaderOffset() const;
  uint32_t DirectoryEntry(uint32_t index) const;  // of the data directory's entry
  uint32_t RvaToOffset(uint32_t rva, uint32_t size) const;
  void ReadResourceTree();

  // The steps of WithResources, in their order.
  size_t OldResourceSection() const;
  void CheckSectionsCanMove(size_t rsrc) const;
  ResourcePlace PlaceResources(size_t rsrc) const;
  void WriteResourceHeader(std::vector<uint8_t>& out, const ResourcePlace& place,
                           uint32_t virtualSize, uint32_t rawSize) const;
  uint32_t MoveFollowingSections(std::vector<uint8_t>& head, std::vector<uint8_t>& tail,
                                 uint64_t tailPos, const ResourcePlace& place,
                                 uint32_t imageEnd) const;
  void UpdateImageHeaders(std::vector<uint8_t>& out, const ResourcePlace& place,
                          uint32_t virtualSize, uint32_t rawSize, uint32_t imageEnd,
                          WriteNotes& notes) const;
  uint32_t CarrySymbolTable(std::vector<uint8_t>& head, std::vector<uint8_t>& tail,
                            uint64_t tailPos, WriteNotes& notes) const;

  void Read();

  std::vector<uint8_t> owned_;
  std::unique_ptr<const tools::MappedFile> mapped_;
  ByteView bytes_;  // owned_'s or mapped_'s
  uint32_t peOffset_ = 0, optOffset_ = 0, sectionTable_ = 0;
  uint32_t sectionAlign_ = 0, fileAlign_ = 0, sizeOfHeaders_ = 0;
  uint32_t dirOffset_ = 0, dirCount_ = 0;  // data directory
  std::vector<Section> sections_;
  std::vector<ResourceEntry> entries_;
  mutable std::vector<Resource> resources_;  // made on first use
  mutable bool resourcesMade_ = false;
};

// The resource section for `resources` placed at `sectionRva`: the
// directories, data entries and names (`head`), then each resource's bytes
// in `order`, each padded to 8 bytes; `size` in all.
struct ResourceSectionLayout {
  std::vector<uint8_t> head;
  std::vector<const Resource*> order;
  uint64_t size = 0;
};
ResourceSectionLayout LayOutResourceSection(const std::vector<Resource>& resources,
                                            uint32_t sectionRva);

// The resource section's bytes for `resources` placed at `sectionRva`.
std::vector<uint8_t> BuildResourceSection(const std::vector<Resource>& resources,
                                          uint32_t sectionRva);

// The PE checksum of a whole image whose checksum field lies at
// `checksumOffset` (that field counts as zero).
uint32_t Checksum(const std::vector<uint8_t>& image, uint32_t checksumOffset);

}  // namespace pe
