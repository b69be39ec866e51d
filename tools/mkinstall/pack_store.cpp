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
#include "script/interpreter.h"
#include "script/text.h"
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
         resName != copy::kDigestResource && resName != copy::kUninstallerPayload &&
         resName != copy::kUninstallerMarker && resName[0] != '#';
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

// FNV-1a, 64 bits: a resource name's stand-in wherever only whether two
// names may be one is asked; equal hashes are no proof.
uint64_t NameHash(const std::string& name) {
  uint64_t h = 0xcbf29ce484222325u;
  for (unsigned char c : name) h = (h ^ c) * 0x100000001b3u;
  return h;
}

// Tells the first entry of each resource name from later ones without
// holding the names: of the names' hashes it keeps only those that come
// more than once, and for such a hash where the first entry of each name
// with it stands, whose name it reads again to compare, so two names with
// one hash are never taken for one. Asked about each entry once, in
// order, for one of separate counts (numbered from 0), each of which has
// its own first entries.
class FirstOfName {
 public:
  explicit FirstOfName(const ScriptCheck& check) : check_(check) {
    std::vector<uint64_t> all;
    check.ForEachEntry([&all](const PackEntry& e) {
      if (IsPayloadName(e.rec.ResName)) all.push_back(NameHash(e.rec.ResName));
    });
    std::sort(all.begin(), all.end());
    for (size_t i = 1; i < all.size(); ++i)
      if (all[i] == all[i - 1] && (repeated_.empty() || repeated_.back().hash != all[i]))
        repeated_.push_back({all[i], {}});
  }

  // Whether `e` is the first entry of its name in count `count`.
  bool First(const PackEntry& e, size_t count) {
    const uint64_t h = NameHash(e.rec.ResName);
    auto r = std::lower_bound(repeated_.begin(), repeated_.end(), h,
                              [](const Repeated& a, uint64_t b) { return a.hash < b; });
    if (r == repeated_.end() || r->hash != h) return true;  // the name's one entry
    for (const auto& [inCount, at] : r->firsts) {
      script::FileLineFields fields;
      if (inCount == count &&
          script::ParseFileLine(script::LineAt(check_.text.str(), at), fields).ResName == e.rec.ResName)
        return false;
    }
    r->firsts.push_back({count, e.at});
    return true;
  }

 private:
  struct Repeated {
    uint64_t hash;
    // Where the first entry of each name with the hash stands, in which
    // count.
    std::vector<std::pair<size_t, size_t>> firsts;
  };
  const ScriptCheck& check_;
  std::vector<Repeated> repeated_;  // by hash
};

// What the source files add, once per resource, asked of the file system
// (links followed) before any is read: those stored as they are, which
// count against the installer's limit, and those to compress, the
// progress bar's total.
struct SourceBytes {
  uint64_t stored = 0, toCompress = 0;
};

// With --solid, the solid blocks: of each resource, its first run of two
// or more consecutive `lzma` lines naming it, as entries [first, end)
// and their lines. Found in one walk, held per block, not per line.
class SolidBlocks {
 public:
  struct Block {
    size_t first, end;
    int firstLine, lastLine;
  };

  explicit SolidBlocks(const ScriptCheck& check) {
    WalkedFiles::Cursor c(check.files, check.text);
    PackEntry e;
    for (size_t i = 0; c.Next(e); ++i) {
      if (!IsPayloadName(e.rec.ResName)) continue;
      const size_t more = RunGoesOnFor(c, e.rec);
      if (!more) continue;
      Block b{i, i + 1 + more, e.line, e.line};
      for (size_t k = 0; k < more && c.Next(e); ++k) b.lastLine = e.line;
      i += more;
      byName_.emplace(e.rec.ResName, b);  // a later run of a name is no block
    }
  }

  // The block of the resource `e` names, if it is one.
  const Block* Of(const PackEntry& e) const {
    auto b = byName_.find(e.rec.ResName);
    return b == byName_.end() ? nullptr : &b->second;
  }

 private:
  std::map<std::string, Block> byName_;
};

SourceBytes MeasureSources(const ScriptCheck& check, const std::string& srcDir,
                           const SolidBlocks* blocks) {
  SourceBytes bytes;
  FirstOfName firsts(check);
  size_t i = 0;
  check.ForEachEntry([&](const PackEntry& e) {
    const size_t at = i++;
    const bool stored = e.rec.Packed == script::Packing::Stored;
    if (!IsPayloadName(e.rec.ResName)) return;
    // A solid block holds every file its lines name; a line apart from
    // them is refused and adds nothing.
    if (const SolidBlocks::Block* b = blocks ? blocks->Of(e) : nullptr) {
      if (at < b->first || at >= b->end) return;
    } else if (!firsts.First(e, stored ? 0 : 1)) {
      return;
    }
    const std::string path = HostPath(srcDir, e.rec.SrcName);
    if (stored) {
      struct stat st;
      if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        bytes.stored += static_cast<uint64_t>(st.st_size);
    } else {
      std::error_code ec;
      const auto size = std::filesystem::file_size(path, ec);
      if (!ec) bytes.toCompress += size;
    }
  });
  return bytes;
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

  // The `count` entries `run` reads next, one resource, packed as one
  // solid block (copy/solid.h): every file is read twice, first for the
  // member table at the block's start (sizes, CRCs, dates), then into the
  // one stream; a file that changed in between is refused. The entries
  // are read again from the script for the second reading, not held.
  void AddSolid(const WalkedFiles::Cursor& run, size_t count) {
    PackEntry e;
    WalkedFiles::Cursor c = run;
    c.Next(e);
    const PackEntry head = e;
    if (NameRefused(head) || !haveSrc_) return;
    for (size_t k = 1; k < count && c.Next(e); ++k)
      if (ClimbingToldAlready(e)) return;
    if (ClimbingToldAlready(head)) return;
    StoreItem item;
    item.resName = head.rec.ResName;
    item.file = "(solid block)";
    item.packed = script::Packing::Lzma;
    item.solidFiles = static_cast<int>(count);
    std::vector<copy::SolidMember> members;
    c = run;
    try {
      for (size_t k = 0; k < count && c.Next(e); ++k) {
        const std::string path = HostPath(srcDir_, e.rec.SrcName);
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) plan_.linked.push_back(path);
        SourceFile in(path);
        copy::SolidMember m;
        m.size = in.size();
        m.modified = latest_ ? std::min(in.modified(), *latest_) : in.modified();
        m.name = e.rec.DstName;
        if (m.name.size() > 0xFFFF) throw ToolError("the destination name is too long");
        m.crc = CrcOf(in);
        item.original += m.size;
        if (!item.modified || *m.modified > *item.modified) item.modified = m.modified;
        item.memberRows.push_back({Shown(e.rec.SrcName), m.size});
        members.push_back(std::move(m));
      }
    } catch (const ToolError& err) {
      Error(e.line, "source-file-unreadable", std::string("source file: ") + err.what());
      return;
    }
    const std::string table = copy::FormatSolidTable(members);
    Spool* spool = plan_.spool.get();
    item.spooled = spool != nullptr;
    item.spoolAt = spool ? spool->size() : 0;
    copy::Crc32 crc;
    c = run;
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
      for (size_t k = 0; k < members.size() && c.Next(e); ++k) {
        const std::string path = HostPath(srcDir_, e.rec.SrcName);
        bar_.Show(done_, Shown(e.rec.SrcName));
        SourceFile in(path);
        copy::Crc32 again;
        uint64_t got = 0;
        while (size_t n = in.Read(buffer.data(), buffer.size())) {
          again.Update(buffer.data(), n);
          packer.Write(buffer.data(), n);
          got += n;
        }
        if (got != members[k].size || again.value() != members[k].crc)
          throw ToolError("'" + path + "' changed while it was packed");
        done_ += got;
      }
      packer.Finish();
    } catch (const ToolError& err) {
      if (spool) spool->Truncate(item.spoolAt);
      Error(e.line, "source-file-unreadable", std::string("source file: ") + err.what());
      return;
    }
    item.crc = crc.value();
    first_.emplace(head.rec.ResName,
                   Source{head.line, HostPath(srcDir_, head.rec.SrcName), "", head.rec.Packed});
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
    if (name == kScriptResource || name == copy::kDigestResource ||
        name == copy::kUninstallerPayload || name == copy::kUninstallerMarker) {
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

Plan MakePlan(std::string_view stored, const std::string& srcDir, bool progress,
              const std::optional<std::string>& spoolFolder, const ReadPast& readPast,
              bool solid) {
  ScriptCheck check = CheckScript(stored, readPast);
  Plan plan;
  plan.diags = std::move(check.diags);
  const bool haveSrc = FindSourceFolder(srcDir, plan);
  // Files stored as they are count in full before any is read: an
  // installer too large to start is refused before minutes of packing.
  std::optional<SolidBlocks> blocks;
  if (solid) blocks.emplace(check);
  const SourceBytes bytes = MeasureSources(check, srcDir, blocks ? &*blocks : nullptr);
  const uint64_t raw = bytes.stored;
  if (raw > kMaxInstaller) {
    plan.diags.push_back({0, true, "installer-too-large", TooLargeText(raw)});
    plan.tooLarge = true;
    return plan;
  }
  if (spoolFolder) plan.spool = std::make_shared<Spool>(*spoolFolder);
  const uint64_t total = bytes.toCompress;
  Progress bar(progress, total);
  Packer packer(plan, srcDir, haveSrc, bar, spoolFolder.value_or(std::string()), SourceDateEpoch());
  WalkedFiles::Cursor c(check.files, check.text);
  PackEntry e;
  for (size_t i = 0;; ++i) {
    const WalkedFiles::Cursor here = c;
    if (!c.Next(e)) break;
    const SolidBlocks::Block* b = blocks ? blocks->Of(e) : nullptr;
    if (!b) {
      packer.Add(e);
    } else if (i == b->first) {
      packer.AddSolid(here, b->end - b->first);
      for (; i + 1 < b->end && c.Next(e); ++i) {
      }
    } else {
      plan.diags.push_back(
          {e.line, true, "solid-lines-apart",
           "resource '" + Shown(e.rec.ResName) + "' is the solid block of lines " +
               std::to_string(b->firstLine) + "-" + std::to_string(b->lastLine) +
               ": the lines of its files must follow one another, each with 'lzma'"});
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
