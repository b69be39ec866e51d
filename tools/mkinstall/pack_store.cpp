#include "pack_store.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <set>
#include <unistd.h>

#include "copy/digest.h"
#include "copy/store_names.h"
#include "io.h"
#include "lzw/lzw.h"
#include "pack_sha256.h"
#include "script/cp1251.h"
#include "shown.h"

namespace tools {

using copy::kScriptResource;
using copy::kStoreLanguage;
using copy::kStoreType;

namespace {

std::string U(const std::string& cp1251) { return Shown(cp1251); }

pe::ResKey NameKey(const std::string& cp1251) {
  pe::ResKey k;
  k.isName = true;
  for (unsigned char c : cp1251) k.name += script::Cp1251ToUnicode(c);
  return k;
}

// The reverse of NameKey, through a table made once: a character CP1251
// lacks makes the name one no script can ask for.
std::string FromUtf16(const std::u16string& name, bool* ok) {
  static const std::vector<int16_t> toByte = [] {
    std::vector<int16_t> t(0x10000, -1);
    for (int b = 255; b >= 0; --b) {
      const char16_t c = script::Cp1251ToUnicode(static_cast<unsigned char>(b));
      if (c || !b) t[c] = static_cast<int16_t>(b);
    }
    return t;
  }();
  std::string out;
  out.reserve(name.size());
  for (char16_t c : name) {
    if (toByte[c] < 0) {
      *ok = false;
      return {};
    }
    out += static_cast<char>(toByte[c]);
  }
  return out;
}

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
  std::string p = script::Cp1251ToUtf8(backslashPath);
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
  r.name = NameKey(resName);
  r.lang = kStoreLanguage;
  r.data = std::move(data);
  return r;
}

Plan MakePlan(const std::string& scriptText, const std::string& srcDir, bool progress) {
  ScriptCheck check = CheckScript(scriptText);
  Plan plan;
  plan.diags = std::move(check.diags);
  auto error = [&](int line, const char* code, std::string t) {
    plan.diags.push_back({line, true, code, std::move(t)});
  };
  // Said once, not once for every file that would be looked for in it.
  std::error_code dirError;
  const bool haveSrc = std::filesystem::is_directory(srcDir, dirError);
  if (!haveSrc)
    error(0, "source-folder-missing",
          "the source folder '" + ShownUtf8(srcDir) + "' does not exist or is no folder");

  // Each file is read, compared and compressed in its turn and only what
  // goes into the installer is kept: a file that appears twice under one
  // name is told by its digest. The bar's total is the size of the files
  // to compress, asked of the file system first.
  auto packable = [&](const script::TFileRec& f) {
    return !f.ResName.empty() && f.ResName != kScriptResource &&
           f.ResName != copy::kDigestResource && f.ResName[0] != '#';
  };
  uint64_t total = 0, done = 0;
  {
    std::set<std::string> seen;
    for (const PackEntry& e : check.entries) {
      if (!packable(e.rec) || e.rec.Packed != script::Packing::Lzw || !seen.insert(e.rec.ResName).second) continue;
      std::error_code ec;
      const auto size = std::filesystem::file_size(HostPath(srcDir, e.rec.SrcName), ec);
      if (!ec) total += size;
    }
  }
  Progress bar(progress, total);

  struct Source {
    int line;
    std::string path;
    std::string digest;
    script::Packing packed;
  };
  std::map<std::string, Source> first;  // by resource name
  for (const PackEntry& e : check.entries) {
    const script::TFileRec& f = e.rec;
    if (f.ResName.empty()) {
      ++plan.fromSourceFolder;
      continue;
    }
    if (f.ResName == kScriptResource || f.ResName == copy::kDigestResource) {
      error(e.line, "resource-name-reserved",
            "the resource name '" + f.ResName + "' is the installer's own; choose another");
      continue;
    }
    if (f.ResName[0] == '#') {
      error(e.line, "resource-name-numeric",
            "the resource name '" + U(f.ResName) +
                "' begins with '#', which the lookup takes for a number");
      continue;
    }
    if (f.SrcName.find("..") != std::string::npos) {
      bool climbs = false;
      for (const Diagnostic& d : plan.diags) climbs |= d.line == e.line && d.error;
      if (climbs) continue;  // already reported
    }
    if (!haveSrc) continue;
    const std::string path = HostPath(srcDir, f.SrcName);
    std::vector<uint8_t> bytes;
    try {
      bytes = ReadAll(path);
    } catch (const ToolError& err) {
      error(e.line, "source-file-unreadable", std::string("source file: ") + err.what());
      continue;
    }
    const std::string digest = Sha256Hex(bytes.data(), bytes.size());
    auto known = first.find(f.ResName);
    if (known != first.end()) {
      const Source& k = known->second;
      if (k.digest != digest || k.packed != f.Packed)
        error(e.line, "resource-holds-two-files",
              "resource '" + U(f.ResName) + "' would hold two different files: '" + k.path +
                  "' (line " + std::to_string(k.line) +
                  (k.packed != f.Packed ? ", packed otherwise" : "") + ") and '" + path + "'");
      continue;
    }
    first.emplace(f.ResName, Source{e.line, path, digest, f.Packed});
    StoreItem item;
    item.resName = f.ResName;
    item.file = U(f.SrcName);
    item.packed = f.Packed;
    item.original = bytes.size();
    if (f.Packed == script::Packing::Lzw) {
      bar.Show(done, item.file);
      item.stored = lzw::Compress(bytes.data(), bytes.size());
      done += item.original;
      if (item.stored.size() > item.original)
        plan.diags.push_back(
            {e.line, false, "grows-when-packed",
             "'" + item.file + "' grows from " + std::to_string(item.original) + " to " +
                 std::to_string(item.stored.size()) +
                 " bytes when compressed: drop 'lzw' to store it as it is"});
    } else {
      item.stored = std::move(bytes);
    }
    plan.items.push_back(std::move(item));
  }
  bar.Show(total, "");
  return plan;
}

StoreView ReadStore(const pe::Image& image) {
  StoreView view;
  const pe::ResKey type = pe::ResKey::Name(kStoreType);
  for (const pe::Resource& r : image.resources()) {
    if (!r.type.isName || r.type.name != type.name || !r.name.isName) continue;
    bool ok = true;
    std::string name = FromUtf16(r.name.name, &ok);
    if (!ok) {
      view.foreign.push_back({ShownUtf16(r.name.name), r.data.size()});
      continue;
    }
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

void PrintStoreTable(const std::vector<StoreItem>& items, FILE* out) {
  size_t wFile = 4, wRes = 8;
  for (const StoreItem& it : items) {
    wFile = std::max(wFile, it.file.size());
    wRes = std::max(wRes, (it.shownName.empty() ? U(it.resName) : it.shownName).size());
  }
  auto ratio = [](uint64_t stored, uint64_t original) {
    char buf[16];
    if (!original) return std::string("-");
    std::snprintf(buf, sizeof buf, "%.1f%%", 100.0 * stored / original);
    return std::string(buf);
  };
  std::fprintf(out, "%-*s  %-*s  %-6s  %10s  %10s  %7s\n", static_cast<int>(wFile), "file",
               static_cast<int>(wRes), "resource", "method", "original", "stored", "ratio");
  uint64_t tOrig = 0, tStored = 0;
  for (const StoreItem& it : items) {
    std::fprintf(out, "%-*s  %-*s  %-6s  %10" PRIu64 "  %10zu  %7s%s%s\n",
                 static_cast<int>(wFile), it.file.c_str(), static_cast<int>(wRes),
                 (it.shownName.empty() ? U(it.resName) : it.shownName).c_str(),
                 it.packed == script::Packing::Lzw ? "lzw" : "raw", it.original,
                 it.stored.size(), ratio(it.stored.size(), it.original).c_str(),
                 it.problem.empty() ? "" : "  ", it.problem.c_str());
    tOrig += it.original;
    tStored += it.stored.size();
  }
  std::fprintf(out, "%-*s  %-*s  %-6s  %10" PRIu64 "  %10" PRIu64 "  %7s\n",
               static_cast<int>(wFile), "total", static_cast<int>(wRes),
               (std::to_string(items.size()) + " files").c_str(), "", tOrig, tStored,
               ratio(tStored, tOrig).c_str());
}

}  // namespace tools
