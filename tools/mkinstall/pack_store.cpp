#include "pack_store.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <set>
#include <unistd.h>

#include "copy/digest.h"
#include "copy/store_names.h"
#include "display_width.h"
#include "io.h"
#include "pack_sha256.h"
#include "payload_codec.h"
#include "script/cp1251.h"
#include "script/text_case.h"
#include "shown.h"
#include "text_codec.h"

namespace tools {

using copy::kScriptResource;
using copy::kStoreLanguage;
using copy::kStoreType;

namespace {

class Progress {
 public:
  Progress(bool on, uint64_t total) : on_(on && isatty(2)), total_(total ? total : 1) {}
  ~Progress() {
    if (on_ && shown_) std::fprintf(stderr, "\r%-79s\r", "");
  }
  void Show(uint64_t done, const std::string& what) {
    if (!on_) return;
    shown_ = true;
    const int width = 30;
    int fill = static_cast<int>(done * width / total_);
    std::string bar(fill, '#');
    bar.resize(width, '.');
    std::fprintf(stderr, "\rcompressing [%s] %3d%% %-30.30s", bar.c_str(),
                 static_cast<int>(done * 100 / total_), what.c_str());
    std::fflush(stderr);
  }

 private:
  bool on_;
  bool shown_ = false;
  uint64_t total_;
};

}  // namespace

std::string HostPath(const std::string& dir, const std::string& backslashPath) {
  std::string p = backslashPath;
  for (char& c : p)
    if (c == '\\') c = '/';
  size_t skip = p.find_first_not_of('/');
  p = skip == std::string::npos ? std::string() : p.substr(skip);
  if (dir.empty()) return p;
  return dir.back() == '/' ? dir + p : dir + "/" + p;
}

pe::Resource StoreResource(const std::string& resName, std::vector<uint8_t> data) {
  pe::Resource r;
  r.type = pe::ResKey::Name(kStoreType);
  r.name = pe::ResKey{true, 0, Utf8ToUtf16(resName)};
  r.lang = kStoreLanguage;
  r.data = std::move(data);
  return r;
}

namespace {

struct CasedRange {
  char32_t first, last;
};
constexpr CasedRange kCased[] = {
#include "cased_table.inc"
};

bool IsCased(char32_t c) {
  const CasedRange* r = std::upper_bound(std::begin(kCased), std::end(kCased), c,
                                         [](char32_t x, const CasedRange& range) { return x < range.first; });
  return r != std::begin(kCased) && c <= (r - 1)->last;
}

// The first letter of `name` that is cased (has, or in some version of
// Unicode may have, another case), beyond ASCII and CP1251; 0 when there
// is none. Windows upper-cases the name the installer asks for, as
// mkinstall upper-cased the one it stored: the two agree on ASCII and
// CP1251, which the tests compare with Windows, and trivially on
// characters without case (CJK, digits, signs). Of any other letter no one
// can say so for every Windows version.
char32_t LetterOfUnsureCase(const std::string& name) {
  for (size_t i = 0; i < name.size();) {
    const Utf8Char u = DecodeUtf8(name, i);
    i += u.length;
    if (u.ok && u.c >= 0x80 && script::UnicodeToCp1251(u.c) < 0 && (IsCased(u.c) || script::HasCase(u.c)))
      return u.c;
  }
  return 0;
}

// A name a payload can be stored under: not one of the installer's own
// resources, and not one the lookup takes for a number.
bool IsPayloadName(const std::string& resName) {
  return !resName.empty() && resName != kScriptResource &&
         resName != copy::kDigestResource && resName[0] != '#';
}

// Said once, not once for every file that would be looked for in it.
bool FindSourceFolder(const std::string& srcDir, Plan& plan) {
  std::error_code ec;
  if (std::filesystem::is_directory(srcDir, ec)) return true;
  plan.diags.push_back({0, true, "source-folder-missing",
                        "the source folder '" + Shown(srcDir) +
                            "' does not exist or is no folder"});
  return false;
}

// The progress bar's total: the size of every file to compress, once per
// resource, asked of the file system before any is read.
uint64_t BytesToCompress(const std::vector<PackEntry>& entries, const std::string& srcDir) {
  uint64_t total = 0;
  std::set<std::string> seen;
  for (const PackEntry& e : entries) {
    if (!IsPayloadName(e.rec.ResName) || e.rec.Packed == script::Packing::Stored || !seen.insert(e.rec.ResName).second)
      continue;
    std::error_code ec;
    const auto size = std::filesystem::file_size(HostPath(srcDir, e.rec.SrcName), ec);
    if (!ec) total += size;
  }
  return total;
}

// Takes a script's entries one at a time into the plan. Each file is
// read, compared and compressed in its turn and only what goes into the
// installer is kept: a file that appears twice under one name is told by
// its digest.
class Packer {
 public:
  Packer(Plan& plan, const std::string& srcDir, bool haveSrc, Progress& bar)
      : plan_(plan), srcDir_(srcDir), haveSrc_(haveSrc), bar_(bar) {}

  void Add(const PackEntry& e) {
    const script::TFileRec& f = e.rec;
    if (f.ResName.empty()) {
      ++plan_.fromSourceFolder;
      return;
    }
    if (NameRefused(e) || ClimbingToldAlready(e) || !haveSrc_) return;
    const std::string path = HostPath(srcDir_, f.SrcName);
    std::vector<uint8_t> bytes;
    int64_t modified;
    try {
      bytes = ReadAll(path);
      modified = ModifiedTime(path);
    } catch (const ToolError& err) {
      Error(e.line, "source-file-unreadable", std::string("source file: ") + err.what());
      return;
    }
    if (!FirstUnderItsName(e, path, Sha256Hex(bytes.data(), bytes.size()))) return;
    plan_.items.push_back(Stored(e, std::move(bytes)));
    plan_.items.back().modified = modified;
  }

 private:
  struct Source {
    int line;
    std::string path;
    std::string digest;
    script::Packing packed;
  };

  void Error(int line, const char* code, std::string text) {
    plan_.diags.push_back({line, true, code, std::move(text)});
  }

  // A name the installer keeps for itself, one the lookup would take for
  // a number, or one that Windows might upper-case otherwise than we did:
  // said, and the entry dropped.
  bool NameRefused(const PackEntry& e) {
    const std::string& name = e.rec.ResName;
    if (name == kScriptResource || name == copy::kDigestResource) {
      Error(e.line, "resource-name-reserved",
            "the resource name '" + name + "' is the installer's own; choose another");
      return true;
    }
    if (name[0] == '#') {
      Error(e.line, "resource-name-numeric",
            "the resource name '" + Shown(name) +
                "' begins with '#', which the lookup takes for a number");
      return true;
    }
    if (const char32_t c = LetterOfUnsureCase(name)) {
      std::string letter;
      script::AppendUtf8(letter, c);
      Error(e.line, "resource-name-case-unsure",
            "the resource name '" + Shown(name) + "' holds '" + Shown(letter) +
                "': the installer finds a resource by its name upper-cased, and which letters "
                "beyond ASCII and CP1251 every Windows upper-cases as mkinstall does is not "
                "known; use ASCII, CP1251 or characters without case, such as Japanese");
      return true;
    }
    return false;
  }

  // A source name that climbs out with "..": the script's check has said
  // so on the entry's line already.
  bool ClimbingToldAlready(const PackEntry& e) const {
    if (e.rec.SrcName.find("..") == std::string::npos) return false;
    bool climbs = false;
    for (const Diagnostic& d : plan_.diags) climbs |= d.line == e.line && d.error;
    return climbs;
  }

  // True for the first file stored under its resource name; a later one
  // is dropped, and said when it differs from the first.
  bool FirstUnderItsName(const PackEntry& e, const std::string& path, const std::string& digest) {
    const script::TFileRec& f = e.rec;
    auto known = first_.find(f.ResName);
    if (known == first_.end()) {
      first_.emplace(f.ResName, Source{e.line, path, digest, f.Packed});
      return true;
    }
    const Source& k = known->second;
    if (k.digest != digest || k.packed != f.Packed)
      Error(e.line, "resource-holds-two-files",
            "resource '" + Shown(f.ResName) + "' would hold two different files: '" + k.path +
                "' (line " + std::to_string(k.line) +
                (k.packed != f.Packed ? ", packed otherwise" : "") + ") and '" + path + "'");
    return false;
  }

  // The entry's bytes as the installer will carry them, compressed when
  // marked lzw or lzma; a file that grows so is said.
  StoreItem Stored(const PackEntry& e, std::vector<uint8_t> bytes) {
    const script::TFileRec& f = e.rec;
    StoreItem item;
    item.resName = f.ResName;
    item.file = Shown(f.SrcName);
    item.packed = f.Packed;
    item.original = bytes.size();
    if (f.Packed == script::Packing::Stored) {
      item.stored = std::move(bytes);
      return item;
    }
    bar_.Show(done_, item.file);
    item.stored = PackPayload(bytes.data(), bytes.size(), f.Packed);
    done_ += item.original;
    if (item.stored.size() > item.original)
      plan_.diags.push_back({e.line, false, "grows-when-packed",
                             "'" + item.file + "' grows from " + std::to_string(item.original) +
                                 " to " + std::to_string(item.stored.size()) +
                                 " bytes when compressed: drop '" + MethodName(f.Packed) +
                                 "' to store it as it is"});
    return item;
  }

  Plan& plan_;
  const std::string& srcDir_;
  const bool haveSrc_;
  Progress& bar_;
  uint64_t done_ = 0;
  std::map<std::string, Source> first_;  // by resource name
};

}  // namespace

Plan MakePlan(const std::string& stored, const std::string& srcDir, bool progress) {
  ScriptCheck check = CheckScript(stored);
  Plan plan;
  plan.diags = std::move(check.diags);
  const bool haveSrc = FindSourceFolder(srcDir, plan);
  const uint64_t total = BytesToCompress(check.entries, srcDir);
  Progress bar(progress, total);
  Packer packer(plan, srcDir, haveSrc, bar);
  for (const PackEntry& e : check.entries) packer.Add(e);
  bar.Show(total, "");
  if (check.product)
    plan.product = ReadProductArt(*check.product, check.productLines, srcDir, haveSrc, plan.diags);
  return plan;
}

StoreView ReadStore(const pe::Image& image) {
  StoreView view;
  const pe::ResKey type = pe::ResKey::Name(kStoreType);
  for (const pe::Resource& r : image.resources()) {
    if (!r.type.isName || r.type.name != type.name || !r.name.isName) continue;
    // A lone surrogate makes a name that no script can ask for.
    if (!IsWholeUtf16(r.name.name)) {
      view.foreign.push_back({ShownUtf16(r.name.name), r.data.size()});
      continue;
    }
    const std::string name = Utf16ToUtf8(r.name.name);
    if (name == kScriptResource) {
      view.hasScript = true;
      view.script.assign(r.data.begin(), r.data.end());
    } else if (name == copy::kDigestResource) {
      view.hasDigests = true;
      view.digests.assign(r.data.begin(), r.data.end());
    } else {
      view.payloads[name] = r.data;
    }
  }
  return view;
}

namespace {

// The method column: an LZMA stream through the x86 filter says so.
std::string MethodShown(const StoreItem& it) {
  std::string m = MethodName(it.packed);
  if (it.packed == script::Packing::Lzma && UsesX86Filter(it.stored)) m += "+x86";
  return m;
}

}  // namespace

void PrintStoreTable(const std::vector<StoreItem>& items, FILE* out) {
  size_t wFile = 4, wRes = 8, wMethod = 6;
  auto resource = [](const StoreItem& it) {
    return it.shownName.empty() ? Shown(it.resName) : it.shownName;
  };
  for (const StoreItem& it : items) {
    wFile = std::max(wFile, DisplayWidth(it.file));
    wRes = std::max(wRes, DisplayWidth(resource(it)));
    wMethod = std::max(wMethod, MethodShown(it).size());
  }
  auto ratio = [](uint64_t stored, uint64_t original) {
    char buf[16];
    if (!original) return std::string("-");
    std::snprintf(buf, sizeof buf, "%.1f%%", 100.0 * stored / original);
    return std::string(buf);
  };
  std::fprintf(out, "%s  %s  %s  %10s  %10s  %7s\n", PadRight("file", wFile).c_str(),
               PadRight("resource", wRes).c_str(), PadRight("method", wMethod).c_str(), "original",
               "stored", "ratio");
  uint64_t tOrig = 0, tStored = 0;
  for (const StoreItem& it : items) {
    std::fprintf(out, "%s  %s  %s  %10" PRIu64 "  %10zu  %7s%s%s\n", PadRight(it.file, wFile).c_str(),
                 PadRight(resource(it), wRes).c_str(), PadRight(MethodShown(it), wMethod).c_str(),
                 it.original, it.stored.size(), ratio(it.stored.size(), it.original).c_str(),
                 it.problem.empty() ? "" : "  ", it.problem.c_str());
    tOrig += it.original;
    tStored += it.stored.size();
  }
  std::fprintf(out, "%s  %s  %s  %10" PRIu64 "  %10" PRIu64 "  %7s\n",
               PadRight("total", wFile).c_str(),
               PadRight(std::to_string(items.size()) + " files", wRes).c_str(),
               PadRight("", wMethod).c_str(), tOrig, tStored,
               ratio(tStored, tOrig).c_str());
}

}  // namespace tools
