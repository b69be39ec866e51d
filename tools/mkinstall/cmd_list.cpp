// mkinstall list and extract: an installer read back on Linux, its script's
// pages and its payloads decoded as the installer would install them.
#include <cstdio>
#include <filesystem>
#include <set>

#include "commands.h"
#include "io.h"
#include "lzw/lzw.h"
#include "pack_store.h"
#include "pe_image.h"
#include "script/cp1251.h"
#include "script_walk.h"

namespace tools {
namespace {

struct ReadBack {
  StoreView view;
  std::vector<StoreItem> items;  // one per resource named, then the unused
  std::vector<script::TFileRec> files;
  std::set<std::string> damaged;  // resource names
  bool problems = false;
};

// Counts what it is given, keeps nothing.
struct CountSink : lzw::Sink {
  uint64_t bytes = 0;
  void Write(const uint8_t*, size_t size) override { bytes += size; }
};

struct StreamSink : lzw::Sink {
  explicit StreamSink(OutputStream& out) : out(out) {}
  void Write(const uint8_t* data, size_t size) override { out.Write(data, size); }
  OutputStream& out;
};

ReadBack Read(const std::string& path) {
  ReadBack rb;
  pe::Image image(ReadAll(path));
  rb.view = ReadStore(image);
  if (!rb.view.hasScript) throw ToolError("'" + path + "' holds no script resource RULES");
  rb.files = WalkScript(rb.view.script).FileList;
  std::set<std::string> named;
  for (const script::TFileRec& f : rb.files) {
    if (f.ResName.empty() || !named.insert(f.ResName).second) continue;
    StoreItem it;
    it.resName = f.ResName;
    it.file = script::Cp1251ToUtf8(f.DstName);
    it.packed = f.Packed;
    auto p = rb.view.payloads.find(f.ResName);
    if (p == rb.view.payloads.end()) {
      it.problem = "missing: the installer stops here with an error";
      rb.problems = true;
      rb.items.push_back(it);
      continue;
    }
    it.stored = p->second;
    // Decoded only to be counted: nothing of the output is kept.
    if (f.Packed == 'y') {
      CountSink count;
      lzw::DecodeReport report;
      lzw::Decode(it.stored.data(), it.stored.size(), count, &report);
      if (!report.wellFormed) {
        it.problem = "damaged at byte " + std::to_string(report.offset) + ": " + report.problem;
        rb.damaged.insert(f.ResName);
        rb.problems = true;
      }
      it.original = count.bytes;
    } else {
      it.original = it.stored.size();
    }
    rb.items.push_back(std::move(it));
  }
  for (const auto& p : rb.view.payloads) {
    if (named.count(p.first)) continue;
    StoreItem it;
    it.resName = p.first;
    it.file = "-";
    it.original = p.second.size();
    it.stored = p.second;
    it.problem = "unused: no file line names it";
    rb.items.push_back(std::move(it));
  }
  return rb;
}

bool Climbs(const std::string& path) {
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      if (path.compare(start, i - start, "..") == 0) return true;
      start = i + 1;
    }
  }
  return false;
}

}  // namespace

int CmdList(const Args& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: mkinstall list SETUP.exe\n");
    return 2;
  }
  ReadBack rb = Read(args[0]);
  PrintScriptPages(rb.view.script, false);
  std::printf("\npayloads:\n");
  PrintStoreTable(rb.items, stdout);
  return rb.problems ? 1 : 0;
}

int CmdExtract(const Args& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: mkinstall extract SETUP.exe DIR\n");
    return 2;
  }
  ReadBack rb = Read(args[0]);
  const std::string& dir = args[1];
  int written = 0, skipped = 0;
  // In the copy engine's order, so a later entry for the same destination
  // wins as it does at install time.
  for (const script::TFileRec& f : rb.files) {
    if (f.ResName.empty()) {
      ++skipped;
      continue;
    }
    auto p = rb.view.payloads.find(f.ResName);
    if (p == rb.view.payloads.end() || rb.damaged.count(f.ResName)) continue;
    if (f.DstName.empty() || Climbs(f.DstName)) {
      std::fprintf(stderr, "mkinstall extract: refusing destination '%s'\n",
                   script::Cp1251ToUtf8(f.DstName).c_str());
      rb.problems = true;
      continue;
    }
    std::string path = HostPath(dir, f.DstName);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (ec) throw ToolError("cannot create folder for '" + path + "': " + ec.message());
    // Decoded straight into the file, as the installer does.
    OutputStream out(path);
    uint64_t size = p->second.size();
    if (f.Packed == 'y') {
      StreamSink sink(out);
      size = lzw::Decode(p->second.data(), p->second.size(), sink);
    } else {
      out.Write(p->second.data(), p->second.size());
    }
    out.Commit();
    std::printf("%10llu  %s\n", static_cast<unsigned long long>(size), path.c_str());
    ++written;
  }
  for (const StoreItem& it : rb.items)
    if (!it.problem.empty())
      std::fprintf(stderr, "mkinstall extract: %s: %s\n",
                   script::Cp1251ToUtf8(it.resName).c_str(), it.problem.c_str());
  std::printf("%d file(s) written to %s", written, dir.c_str());
  if (skipped) std::printf("; %d read from the source folder at install time", skipped);
  std::printf("\n");
  return rb.problems ? 1 : 0;
}

}  // namespace tools
