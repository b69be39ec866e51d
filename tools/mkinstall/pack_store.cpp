#include "pack_store.h"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <set>

#include "copy/digest.h"
#include "copy/solid.h"
#include "copy/store_check.h"
#include "copy/store_names.h"
#include "display_width.h"
#include "io.h"
#include "lzma_pack.h"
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
uint64_t BytesToCompress(const std::vector<PackEntry>& entries, const std::string& srcDir,
                         bool solid) {
  uint64_t total = 0;
  std::set<std::string> seen;
  for (const PackEntry& e : entries) {
    // A solid block holds every file its lines name.
    const std::string key = solid ? e.rec.ResName + '\n' + e.rec.SrcName : e.rec.ResName;
    if (!IsPayloadName(e.rec.ResName) || e.rec.Packed == script::Packing::Stored || !seen.insert(key).second)
      continue;
    std::error_code ec;
    const auto size = std::filesystem::file_size(HostPath(srcDir, e.rec.SrcName), ec);
    if (!ec) total += size;
  }
  return total;
}

// What the files stored as they are add to the installer, once per
// resource, asked of the file system (links followed) before any is read.
uint64_t BytesStored(const std::vector<PackEntry>& entries, const std::string& srcDir) {
  uint64_t total = 0;
  std::set<std::string> seen;
  for (const PackEntry& e : entries) {
    if (!IsPayloadName(e.rec.ResName) || e.rec.Packed != script::Packing::Stored ||
        !seen.insert(e.rec.ResName).second)
      continue;
    struct stat st;
    if (::stat(HostPath(srcDir, e.rec.SrcName).c_str(), &st) == 0 && S_ISREG(st.st_mode))
      total += static_cast<uint64_t>(st.st_size);
  }
  return total;
}

// Takes a script's entries one at a time into the plan. Each file is
// read, compared and compressed in its turn and only what goes into the
// installer is kept: a file that appears twice under one name is told by
// its digest.
class Packer {
 public:
  Packer(Plan& plan, const std::string& srcDir, bool haveSrc, Progress& bar,
         std::string spoolFolder, std::optional<int64_t> latest)
      : plan_(plan),
        srcDir_(srcDir),
        haveSrc_(haveSrc),
        bar_(bar),
        spoolFolder_(std::move(spoolFolder)),
        latest_(latest) {}

  void Add(const PackEntry& e) {
    const script::TFileRec& f = e.rec;
    if (f.ResName.empty()) {
      ++plan_.fromSourceFolder;
      return;
    }
    if (NameRefused(e) || ClimbingToldAlready(e) || !haveSrc_) return;
    const std::string path = HostPath(srcDir_, f.SrcName);
    // Read once, a piece at a time: digested for the comparison under its
    // name, packed and spooled (or only measured) on the way; a later file
    // under a name already stored is dropped from the spool again.
    StoreItem item;
    std::string digest;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) plan_.linked.push_back(path);
    try {
      SourceFile in(path);
      item.modified = in.modified();
      item.resName = f.ResName;
      item.file = Shown(f.SrcName);
      item.packed = f.Packed;
      item.original = in.size();
      Sha256 sha;
      bool firstPass = true;
      PackInput input{in.size(),
                      [&](void* b, size_t n) {
                        const size_t got = in.Read(b, n);
                        if (firstPass) sha.Update(static_cast<const uint8_t*>(b), got);
                        return got;
                      },
                      [&] {
                        in.Rewind();
                        firstPass = false;
                      }};
      Spool* spool = plan_.spool.get();
      item.spooled = spool != nullptr;
      item.spoolAt = spool ? spool->size() : 0;
      copy::Crc32 crc;
      if (f.Packed != script::Packing::Stored) bar_.Show(done_, item.file);
      try {
        item.storedSize = PackStream(
            input, f.Packed,
            [&](const uint8_t* d, size_t n) {
              crc.Update(d, n);
              if (spool) spool->Write(d, n);
            },
            spool ? spoolFolder_ : std::string(), &item.x86);
      } catch (...) {
        if (spool) spool->Truncate(item.spoolAt);
        throw;
      }
      item.crc = crc.value();
      digest = sha.Hex();
    } catch (const ToolError& err) {
      Error(e.line, "source-file-unreadable", std::string("source file: ") + err.what());
      return;
    }
    if (f.Packed != script::Packing::Stored) done_ += item.original;
    if (!FirstUnderItsName(e, path, digest)) {
      if (plan_.spool) plan_.spool->Truncate(item.spoolAt);
      return;
    }
    if (f.Packed != script::Packing::Stored && item.storedSize > item.original)
      plan_.diags.push_back({e.line, false, "grows-when-packed",
                             "'" + item.file + "' grows from " + std::to_string(item.original) +
                                 " to " + std::to_string(item.storedSize) +
                                 " bytes when compressed: drop '" + MethodName(f.Packed) +
                                 "' to store it as it is"});
    plan_.items.push_back(std::move(item));
  }

  // The lines [first, end) of `entries`, one resource, packed as one
  // solid block (copy/solid.h): every file is read twice, first for the
  // member table at the block's start (sizes, CRCs, dates), then into the
  // one stream; a file that changed in between is refused.
  void AddSolid(const std::vector<PackEntry>& entries, size_t first, size_t end) {
    const PackEntry& head = entries[first];
    if (NameRefused(head) || !haveSrc_) return;
    for (size_t i = first; i < end; ++i)
      if (ClimbingToldAlready(entries[i])) return;
    StoreItem item;
    item.resName = head.rec.ResName;
    item.file = "(solid block)";
    item.packed = script::Packing::Lzma;
    item.solidFiles = static_cast<int>(end - first);
    std::vector<copy::SolidMember> members;
    std::vector<std::string> paths;
    size_t at = first;
    try {
      for (; at < end; ++at) {
        const std::string path = HostPath(srcDir_, entries[at].rec.SrcName);
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) plan_.linked.push_back(path);
        SourceFile in(path);
        copy::SolidMember m;
        m.size = in.size();
        m.modified = latest_ ? std::min(in.modified(), *latest_) : in.modified();
        m.name = entries[at].rec.DstName;
        if (m.name.size() > 0xFFFF) throw ToolError("the destination name is too long");
        m.crc = CrcOf(in);
        item.original += m.size;
        if (!item.modified || *m.modified > *item.modified) item.modified = m.modified;
        item.memberRows.push_back({Shown(entries[at].rec.SrcName), m.size});
        members.push_back(std::move(m));
        paths.push_back(path);
      }
    } catch (const ToolError& err) {
      Error(entries[at].line, "source-file-unreadable", std::string("source file: ") + err.what());
      return;
    }
    const std::string table = copy::FormatSolidTable(members);
    Spool* spool = plan_.spool.get();
    item.spooled = spool != nullptr;
    item.spoolAt = spool ? spool->size() : 0;
    copy::Crc32 crc;
    at = first;
    try {
      LzmaSettings settings;
      settings.solid = true;
      LzmaPacker packer(table.size() + item.original, settings, [&](const uint8_t* d, size_t n) {
        crc.Update(d, n);
        item.storedSize += n;
        if (spool) spool->Write(d, n);
      });
      packer.Write(reinterpret_cast<const uint8_t*>(table.data()), table.size());
      std::vector<uint8_t> buffer(1 << 20);
      for (size_t k = 0; k < members.size(); ++k, ++at) {
        bar_.Show(done_, Shown(entries[at].rec.SrcName));
        SourceFile in(paths[k]);
        copy::Crc32 again;
        uint64_t got = 0;
        while (size_t n = in.Read(buffer.data(), buffer.size())) {
          again.Update(buffer.data(), n);
          packer.Write(buffer.data(), n);
          got += n;
        }
        if (got != members[k].size || again.value() != members[k].crc)
          throw ToolError("'" + paths[k] + "' changed while it was packed");
        done_ += got;
      }
      packer.Finish();
    } catch (const ToolError& err) {
      if (spool) spool->Truncate(item.spoolAt);
      Error(entries[std::min(at, end - 1)].line, "source-file-unreadable",
            std::string("source file: ") + err.what());
      return;
    }
    item.crc = crc.value();
    first_.emplace(head.rec.ResName, Source{head.line, paths[0], "", head.rec.Packed});
    plan_.items.push_back(std::move(item));
  }

 private:
  static uint32_t CrcOf(SourceFile& in) {
    std::vector<uint8_t> buffer(1 << 20);
    copy::Crc32 crc;
    uint64_t got = 0;
    while (size_t n = in.Read(buffer.data(), buffer.size())) {
      crc.Update(buffer.data(), n);
      got += n;
    }
    if (got != in.size())
      throw ToolError("the file changed while it was read: " + std::to_string(got) + " bytes, not " +
                      std::to_string(in.size()));
    return crc.value();
  }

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

  Plan& plan_;
  const std::string& srcDir_;
  const bool haveSrc_;
  Progress& bar_;
  const std::string spoolFolder_;
  const std::optional<int64_t> latest_;  // SOURCE_DATE_EPOCH: a block's dates go no later
  uint64_t done_ = 0;
  std::map<std::string, Source> first_;  // by resource name
};

}  // namespace

std::optional<int64_t> SourceDateEpoch() {
  const char* text = std::getenv("SOURCE_DATE_EPOCH");
  if (!text || !*text) return std::nullopt;
  const std::string s = text;
  int64_t seconds = 0;
  for (char c : s) {
    if (c < '0' || c > '9' || seconds > (INT64_MAX - 9) / 10)
      throw ToolError("SOURCE_DATE_EPOCH is '" + s + "', not a count of seconds since 1970");
    seconds = seconds * 10 + (c - '0');
  }
  return seconds;
}

std::string TooLargeText(uint64_t bytes) {
  const uint64_t mb = 1024 * 1024;
  return "the installer would be " + std::to_string((bytes + mb - 1) / mb) + " MB, over the " +
         std::to_string(kMaxInstaller / mb) +
         " MB that Windows can load a 32-bit installer in; leave the largest files out of the "
         "installer and let it read them from its source folder at install time: a file line "
         "without 'R:NAME' is copied from the '!src' folder, beside the installer";
}

namespace {

// With --solid: each run of two or more consecutive `lzma` lines naming
// one resource, as [first, end), by first line. A line naming such a
// resource elsewhere is said, and skipped.
std::map<size_t, size_t> SolidRuns(const std::vector<PackEntry>& entries, Plan& plan,
                                   std::set<size_t>& skipped) {
  std::map<size_t, size_t> runs;
  std::map<std::string, size_t> blockOf;  // resource name: the run's first line
  for (size_t i = 0; i < entries.size();) {
    const script::TFileRec& f = entries[i].rec;
    size_t end = i + 1;
    if (IsPayloadName(f.ResName) && f.Packed == script::Packing::Lzma)
      while (end < entries.size() && entries[end].rec.ResName == f.ResName &&
             entries[end].rec.Packed == script::Packing::Lzma)
        ++end;
    if (end - i >= 2 && blockOf.emplace(f.ResName, i).second) runs[i] = end;
    i = end;
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    auto b = blockOf.find(entries[i].rec.ResName);
    if (b == blockOf.end()) continue;
    const size_t first = b->second;
    if (i >= first && i < runs[first]) continue;
    skipped.insert(i);
    plan.diags.push_back(
        {entries[i].line, true, "solid-lines-apart",
         "resource '" + Shown(entries[i].rec.ResName) + "' is the solid block of lines " +
             std::to_string(entries[first].line) + "-" + std::to_string(entries[runs[first] - 1].line) +
             ": the lines of its files must follow one another, each with 'lzma'"});
  }
  return runs;
}

}  // namespace

Plan MakePlan(const std::string& stored, const std::string& srcDir, bool progress,
              const std::optional<std::string>& spoolFolder, bool solid) {
  ScriptCheck check = CheckScript(stored);
  Plan plan;
  plan.diags = std::move(check.diags);
  const bool haveSrc = FindSourceFolder(srcDir, plan);
  // Files stored as they are count in full before any is read: an
  // installer too large to start is refused before minutes of packing.
  const uint64_t raw = BytesStored(check.entries, srcDir);
  if (raw > kMaxInstaller) {
    plan.diags.push_back({0, true, "installer-too-large", TooLargeText(raw)});
    plan.tooLarge = true;
    return plan;
  }
  if (spoolFolder) plan.spool = std::make_shared<Spool>(*spoolFolder);
  const uint64_t total = BytesToCompress(check.entries, srcDir, solid);
  Progress bar(progress, total);
  Packer packer(plan, srcDir, haveSrc, bar, spoolFolder.value_or(std::string()), SourceDateEpoch());
  std::set<size_t> skipped;
  const std::map<size_t, size_t> runs =
      solid ? SolidRuns(check.entries, plan, skipped) : std::map<size_t, size_t>();
  for (size_t i = 0; i < check.entries.size(); ++i) {
    if (auto run = runs.find(i); run != runs.end()) {
      packer.AddSolid(check.entries, i, run->second);
      i = run->second - 1;
    } else if (!skipped.count(i)) {
      packer.Add(check.entries[i]);
    }
  }
  bar.Show(total, "");
  if (check.product)
    plan.product = ReadProductArt(*check.product, check.productLines, srcDir, haveSrc, plan.diags);
  return plan;
}

namespace {

std::string StoreFaultShown(const copy::StoreFault& f) {
  using Kind = copy::StoreFault::Kind;
  std::string text = "the store can be read in more than one way, and the installer refuses it: ";
  switch (f.kind) {
    case Kind::None: return {};
    case Kind::TypeCase:
      return text + "a resource type '" + Shown(f.name) + "', which Windows takes for '" +
             kStoreType + "'";
    case Kind::Numeric:
      return text + "a resource under the number #" + std::to_string(f.id) +
             ", which a name such as '#" + std::to_string(f.id) + "' finds";
    case Kind::Language:
      return text + "resource '" + Shown(f.name) + "' in language " + std::to_string(f.language) +
             ", which the installer does not read (only " + std::to_string(kStoreLanguage) + ")";
    case Kind::TwoLanguages:
      return text + "resource '" + Shown(f.name) + "' is there twice, in languages " +
             std::to_string(f.language) + " and " + std::to_string(f.otherLanguage);
    case Kind::Case:
      return text + "resource '" + Shown(f.name) +
             "' is not in upper case, as every name the installer asks for is";
    case Kind::TwoCases:
      return text + "resource '" + Shown(f.name) + "' is there twice, also as '" +
             Shown(f.otherName) + "', one name for Windows";
  }
  return text;
}

}  // namespace

StoreView ReadStore(const pe::Image& image) {
  StoreView view;
  // Told to the check as a reader lists them: a type, a name or number
  // where it changes, then each language.
  copy::StoreCheck check;
  std::set<std::string> told;
  std::optional<std::string> twice;
  const pe::ResKey* lastType = nullptr;
  const pe::ResKey* lastName = nullptr;
  for (const pe::ResourceEntry& r : image.entries()) {
    if (!r.type.isName || !IsWholeUtf16(r.type.name)) continue;
    const std::string type = Utf16ToUtf8(r.type.name);
    if (!copy::IsStoreType(type)) continue;
    if (!lastType || *lastType != r.type) {
      check.Type(type);
      lastName = nullptr;
    }
    lastType = &r.type;
    // A lone surrogate makes a name that no script can ask for.
    const bool foreign = r.name.isName && !IsWholeUtf16(r.name.name);
    const std::string name = !r.name.isName ? std::string()
                             : foreign      ? ShownUtf16(r.name.name)
                                            : Utf16ToUtf8(r.name.name);
    if (!lastName || *lastName != r.name) {
      if (r.name.isName)
        check.Name(name);
      else
        check.Number(r.name.id);
      // Twice, but not in a row: no reader can say which one it finds.
      if (r.name.isName && !told.insert(name).second && !twice) twice = name;
    }
    lastName = &r.name;
    check.Language(static_cast<uint16_t>(r.lang));
    if (foreign) {
      view.foreign.push_back({name, r.size});
      continue;
    }
    if (!r.name.isName || type != kStoreType) continue;
    if (name == kScriptResource) {
      view.hasScript = true;
      view.script.assign(r.data, r.data + r.size);
    } else if (name == copy::kDigestResource) {
      view.hasDigests = true;
      view.digests.assign(r.data, r.data + r.size);
    } else {
      view.payloads[name] = pe::ByteView{r.data, r.size};
    }
  }
  const copy::StoreFault& fault = check.Finish();
  if (fault.kind != copy::StoreFault::Kind::None) throw ToolError(StoreFaultShown(fault));
  if (twice)
    throw ToolError("the store can be read in more than one way, and the installer refuses it: "
                    "resource '" + Shown(*twice) + "' is there twice, apart");
  return view;
}

namespace {

// The method column: an LZMA stream through the x86 filter says so, and
// a solid block and its files.
std::string MethodShown(const StoreItem& it) {
  std::string m = MethodName(it.packed);
  if (it.solidFiles || it.member) return m + (it.member ? " (in block)" : " solid");
  const pe::ByteView stored = it.Stored();
  if (it.packed == script::Packing::Lzma &&
      (it.spooled ? it.x86 : UsesX86Filter(stored.data(), stored.size())))
    m += "+x86";
  return m;
}

}  // namespace

void PrintStoreTable(const std::vector<StoreItem>& given, FILE* out) {
  std::vector<StoreItem> items;
  for (const StoreItem& it : given) {
    items.push_back(it);
    for (const auto& [file, size] : it.memberRows) {
      StoreItem row;
      row.resName = it.resName;
      row.file = file;
      row.packed = it.packed;
      row.original = size;
      row.member = true;
      items.push_back(std::move(row));
    }
  }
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
  size_t files = 0;
  for (const StoreItem& it : items) {
    // A block's files count once, in their own rows; its bytes in its row.
    const std::string stored = it.member ? "-" : std::to_string(it.StoredSize());
    std::fprintf(out, "%s  %s  %s  %10" PRIu64 "  %10s  %7s%s%s\n",
                 PadRight(it.file, wFile).c_str(), PadRight(resource(it), wRes).c_str(),
                 PadRight(MethodShown(it), wMethod).c_str(), it.original, stored.c_str(),
                 it.member ? "-" : ratio(it.StoredSize(), it.original).c_str(),
                 it.problem.empty() ? "" : "  ", it.problem.c_str());
    if (it.member) {
      ++files;
      continue;
    }
    files += it.solidFiles ? 0 : 1;
    tOrig += it.original;
    tStored += it.StoredSize();
  }
  std::fprintf(out, "%s  %s  %s  %10" PRIu64 "  %10" PRIu64 "  %7s\n",
               PadRight("total", wFile).c_str(),
               PadRight(std::to_string(files) + " files", wRes).c_str(),
               PadRight("", wMethod).c_str(), tOrig, tStored,
               ratio(tStored, tOrig).c_str());
}

}  // namespace tools
