// The payload store as the packager sees it: what a script and a source
// folder put into an installer, and what an installer holds, read back.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pack_script.h"
#include "pe_image.h"
#include "product.h"

namespace tools {

struct StoreItem {
  std::string resName;    // UTF-8, upper case
  std::string shownName;  // for a name no script can write (resName empty)
  std::string file;     // UTF-8, for the table
  script::Packing packed = script::Packing::Stored;
  uint64_t original = 0;
  std::vector<uint8_t> stored;
  // Read back from an installer: the stored bytes where the installer
  // holds them, instead of a copy in `stored`.
  pe::ByteView readBack;
  pe::ByteView Stored() const {
    return readBack.p ? readBack : pe::ByteView{stored.data(), stored.size()};
  }
  // The source file's last-write time, seconds since 1970 (UTC); none for
  // an item read back from an installer whose table records no date.
  std::optional<int64_t> modified;
  std::string problem;  // when read back: "missing", "damaged: ..."
  // Made by MakePlan with a spool: the stored bytes wait there at
  // `spoolAt` instead of in `stored`.
  bool spooled = false;
  uint64_t spoolAt = 0, storedSize = 0;
  uint32_t crc = 0;  // copy::Crc32 of the stored bytes
  bool x86 = false;  // an LZMA stream through the x86 filter
  // A solid block's row holds its stored bytes and the count of its files;
  // each file of it follows in a row of its own, marked `member`, whose
  // stored bytes are the block's.
  int solidFiles = 0;
  bool member = false;
  // Made by MakePlan: a block's files (as shown) and sizes, for the rows.
  std::vector<std::pair<std::string, uint64_t>> memberRows;

  uint64_t StoredSize() const { return spooled ? storedSize : Stored().size(); }
};

struct Plan {
  std::vector<Diagnostic> diags;
  std::vector<StoreItem> items;  // one per resource, in script order
  int fromSourceFolder = 0;      // entries read at install time instead
  // Where the items' stored bytes wait; none when the plan only checks.
  std::shared_ptr<Spool> spool;
  // Set when the stored sources alone make an installer larger than
  // kMaxInstaller; nothing was read then.
  bool tooLarge = false;
  // Sources that are symbolic links: build follows them, and says so.
  std::vector<std::string> linked;
  std::optional<ProductArt> product;  // the script's product block, its files read
};

// The largest installer build makes: Windows maps the whole image into
// the 32-bit installer's 2 GB of address space (it is not large-address
// aware) in one piece, beside the system's libraries, its stack and heaps
// and the decoders' buffers. A free range of 1 GB is there in every
// process we met; 2 GB never is, and a range much above 1 GB is not
// certain once the system's libraries are placed at random.
inline constexpr uint64_t kMaxInstaller = uint64_t{1024} * 1024 * 1024;
// SOURCE_DATE_EPOCH, when set: no date the installer records is later,
// so the same sources give the same installer wherever and whenever they
// are built. A value that is no count of seconds is refused (ToolError).
std::optional<int64_t> SourceDateEpoch();

// The message for an installer of `bytes` over the limit.
std::string TooLargeText(uint64_t bytes);

// Reads every entry's source file under srcDir, compresses what is marked
// lzw or lzma and collects the checks; nothing is written. A srcDir that is no
// folder is one finding, and no file is looked for in it. A progress bar
// goes to stderr when `progress`.
// `stored`: the script's bytes as written, read past as CheckScript reads
// them.
// With `spoolFolder` (build), the stored bytes go to a spool file there
// (empty: the temporary folder); without (check), they are only measured.
// Sources are refused unless regular files (links followed), before a
// byte is read; so is a list whose files stored as they are already make
// an installer over kMaxInstaller.
// With `solid`, each run of two or more consecutive `lzma` lines naming
// one resource is packed as one solid block (src/copy/solid.h), its files
// in line order; a line naming that resource elsewhere is an error.
Plan MakePlan(std::string_view stored, const std::string& srcDir, bool progress,
              const std::optional<std::string>& spoolFolder = std::nullopt,
              const ReadPast& readPast = nullptr, bool solid = false);

pe::Resource StoreResource(const std::string& resName, std::vector<uint8_t> data);

// The store of an image: the script and the payloads, by name (UTF-8).
struct StoreView {
  bool hasScript = false;
  std::string script;  // as stored
  bool hasDigests = false;
  std::string digests;  // the table as stored
  std::map<std::string, pe::ByteView> payloads;  // within the image
  // Names with a lone surrogate, which no script line can name: shown as
  // they are (escaped), with their sizes.
  std::vector<std::pair<std::string, uint64_t>> foreign;
};
// Throws ToolError for a store that two readers could read differently
// (copy/store_check.h), as the installer refuses it.
StoreView ReadStore(const pe::Image& image);

// The table of file, resource, method, sizes and ratio, with totals; a
// block's memberRows follow its row.
void PrintStoreTable(const std::vector<StoreItem>& items, FILE* out);

// Host path of a script's backslash path under dir.
std::string HostPath(const std::string& dir, const std::string& backslashPath);

}  // namespace tools
