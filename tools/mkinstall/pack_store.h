// The payload store as the packager sees it: what a script and a source
// folder put into an installer, and what an installer holds, read back.
#pragma once

#include <cstdint>
#include <map>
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
  // The source file's last-write time, seconds since 1970 (UTC); none for
  // an item read back from an installer whose table records no date.
  std::optional<int64_t> modified;
  std::string problem;  // when read back: "missing", "damaged: ..."
};

struct Plan {
  std::vector<Diagnostic> diags;
  std::vector<StoreItem> items;  // one per resource, in script order
  int fromSourceFolder = 0;      // entries read at install time instead
  std::optional<ProductArt> product;  // the script's product block, its files read
};

// Reads every entry's source file under srcDir, compresses what is marked
// lzw or lzma and collects the checks; nothing is written. A srcDir that is no
// folder is one finding, and no file is looked for in it. A progress bar
// goes to stderr when `progress`.
// `stored`: the script's bytes as written.
Plan MakePlan(const std::string& stored, const std::string& srcDir, bool progress);

pe::Resource StoreResource(const std::string& resName, std::vector<uint8_t> data);

// The store of an image: the script and the payloads, by name (UTF-8).
struct StoreView {
  bool hasScript = false;
  std::string script;  // as stored
  bool hasDigests = false;
  std::string digests;  // the table as stored
  std::map<std::string, std::vector<uint8_t>> payloads;
  // Names with a lone surrogate, which no script line can name: shown as
  // they are (escaped), with their sizes.
  std::vector<std::pair<std::string, uint64_t>> foreign;
};
StoreView ReadStore(const pe::Image& image);

// The table of file, resource, method, sizes and ratio, with totals.
void PrintStoreTable(const std::vector<StoreItem>& items, FILE* out);

// Host path of a script's backslash path under dir.
std::string HostPath(const std::string& dir, const std::string& backslashPath);

}  // namespace tools
