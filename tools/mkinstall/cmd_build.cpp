// mkinstall build and check: a script and a folder of files become an
// installer, made from the project's stub by rewriting its resource
// section, so no Windows toolchain and nothing appended after the image.
#include <unistd.h>
#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "commands.h"
#include "copy/digest.h"
#include "copy/store_names.h"
#include "embedded_stub.h"
#include "io.h"
#include "pack_sha256.h"
#include "payload_codec.h"
#include "pack_store.h"
#include "pe_image.h"

namespace tools {
namespace {

struct BuildArgs {
  std::string script, src, out, stub, uninstallerStub;
  bool werror = false;
  bool json = false;
  bool solid = false;
};

// Returns false on a usage error.
bool ParseArgs(const Args& args, bool wantOut, BuildArgs& a) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& s = args[i];
    auto value = [&](std::string& dst) { return TakeValue(args, i, dst); };
    if (s == "--werror") a.werror = true;
    else if (s == "--json") a.json = true;
    else if (s == "--solid") a.solid = true;
    else if (s == "--src") { if (!value(a.src)) return false; }
    else if (wantOut && s == "-o") { if (!value(a.out)) return false; }
    else if (wantOut && s == "--stub") { if (!value(a.stub)) return false; }
    else if (wantOut && s == "--uninstaller-stub") { if (!value(a.uninstallerStub)) return false; }
    else if (!s.empty() && s[0] == '-') return false;
    else if (a.script.empty()) a.script = s;
    else return false;
  }
  return !a.script.empty() && !a.src.empty() && (!wantOut || !a.out.empty());
}

// The two stubs build makes from: the installer's, and the uninstaller's,
// which only a product block that asks for an uninstaller needs.
struct StubKind {
  const char* what;     // for the error: "installer stub"
  const char* option;   // "--stub"
  const char* section;  // kStubSection
  const char* file;     // "install-stub.exe"
};
constexpr StubKind kInstallerStub{"installer stub", "--stub", kStubSection, "install-stub.exe"};
constexpr StubKind kUninstallerStub{"uninstaller stub", "--uninstaller-stub",
                                    kUninstallerStubSection, "uninstall-stub.exe"};

// A stub: the one given with its option; else the one this mkinstall
// carries inside itself; else, for the build tree's own copy that the
// product is packed with, the one beside it. `name` says which, for the
// report.
std::vector<uint8_t> LoadStub(const StubKind& kind, std::string& name) {
  if (!name.empty()) return ReadAll(name);
  if (std::optional<std::vector<uint8_t>> inside = EmbeddedStub(kind.section)) {
    name = "(carried inside mkinstall)";
    return std::move(*inside);
  }
  const std::string self = SelfPath();
  name = self.substr(0, self.rfind('/') + 1) + kind.file;
  if (access(name.c_str(), F_OK) != 0) {
    throw ToolError(std::string("this mkinstall carries no ") + kind.what +
                    " and none lies beside it (" + name + "); give one with " + kind.option +
                    " FILE");
  }
  return ReadAll(name);
}

// A stub's own resources, its store (if it has one) left out: how many
// of those there were goes to `replaced`.
std::vector<pe::Resource> StubResources(const pe::Image& stub, int& replaced) {
  std::vector<pe::Resource> resources;
  const pe::ResKey storeType = pe::ResKey::Name(copy::kStoreType);
  for (const pe::Resource& r : stub.resources()) {
    if (r.type == storeType) ++replaced;
    else resources.push_back(r);
  }
  return resources;
}

// Reads the script, makes the plan and reports what check and build find.
// Returns the exit status when the command ends here, -1 when it goes on.
int Findings(const BuildArgs& a, std::optional<ScriptFile>& script, Plan& plan,
             const std::optional<std::string>& spoolFolder = std::nullopt) {
  try {
    script.emplace(a.script);
  } catch (const ToolError& e) {
    // Told as every other failure is, by main, unless a program reads the
    // findings: then it is one of them, in the form it parses.
    if (!a.json) throw;
    ReportDiagnostics(a.script, {{0, true, "script-unreadable", e.what()}}, a.werror, true);
    return 1;
  }
  plan = MakePlan(script->bytes(), a.src, true, spoolFolder,
                  [&script](size_t at) { script->ReadPast(at); }, a.solid);
  if (script->bytes().empty()) plan.diags.push_back({0, true, "empty-script", "the script is empty"});
  return ReportDiagnostics(a.script, plan.diags, a.werror, a.json) ? 1 : -1;
}

}  // namespace

int CmdCheck(const Args& args) {
  BuildArgs a;
  if (!ParseArgs(args, false, a)) throw UsageError();
  std::optional<ScriptFile> script;
  Plan plan;
  if (int status = Findings(a, script, plan); status >= 0) return status;
  // Standard output is the findings' alone under --json.
  std::fprintf(a.json ? stderr : stdout,
               "%s: %zu resource(s), %d file(s) from the source folder at install time\n",
               a.script.c_str(), plan.items.size(), plan.fromSourceFolder);
  if (plan.product && plan.product->info.Uninstall)
    std::fprintf(a.json ? stderr : stdout,
                 "build adds an uninstaller, installed as uninstall.exe beside the files\n");
  return 0;
}

int CmdBuild(const Args& args) {
  BuildArgs a;
  if (!ParseArgs(args, true, a)) throw UsageError();
  // Refused rather than moved to stderr: there the lines would mix with
  // the notes and the table, and a program could not tell them apart.
  if (a.json && a.out == "-") {
    std::fprintf(stderr, "mkinstall build: --json needs standard output for the findings: "
                         "write the installer to a file, not to -o -\n");
    return 2;
  }
  // Opened first, for the folder its spool file goes in: the payloads
  // wait on the disk they go to, not in memory.
  OutputStream out(a.out);
  std::optional<ScriptFile> script;
  Plan plan;
  if (int status = Findings(a, script, plan, out.SpoolFolder()); status >= 0) return status;
  const std::string_view text = script->bytes();

  pe::Image stub(LoadStub(kInstallerStub, a.stub));
  int replaced = 0;
  std::vector<pe::Resource> resources = StubResources(stub, replaced);
  const size_t kept = resources.size();
  // The script passes from its file into the installer a piece at a time,
  // as the payloads pass from the spool: not copied whole first.
  pe::Resource scriptRes = StoreResource(copy::kScriptResource, {});
  scriptRes.externalSize = text.size();
  scriptRes.external = [&script](const std::function<void(const uint8_t*, size_t)>& put) {
    const std::string_view bytes = script->bytes();
    script->ReadPast(0);  // read from the start once more
    for (size_t at = 0; at < bytes.size();) {
      const size_t n = std::min<size_t>(bytes.size() - at, size_t{1} << 20);
      put(reinterpret_cast<const uint8_t*>(bytes.data() + at), n);
      script->ReadPast(at += n);
    }
  };
  resources.push_back(std::move(scriptRes));
  // Each payload's digest as stored, which the installer checks as it
  // copies: a download cut short or a flipped bit is refused. Beside it the
  // source file's date, which the installed file gets.
  const std::optional<int64_t> latest = SourceDateEpoch();
  std::map<std::string, copy::Digest> digests;
  const std::shared_ptr<Spool> spool = plan.spool;
  for (const StoreItem& it : plan.items) {
    pe::Resource r = StoreResource(it.resName, {});
    r.externalSize = it.storedSize;
    r.external = [spool, at = it.spoolAt,
                  size = it.storedSize](const std::function<void(const uint8_t*, size_t)>& put) {
      spool->Read(at, size, put);
    };
    resources.push_back(std::move(r));
    std::optional<int64_t> modified = it.modified;
    if (modified && latest && *modified > *latest) modified = latest;
    digests[it.resName] = {it.crc, it.storedSize, modified};
  }
  // The uninstaller the product block asks for: the uninstaller's own
  // stub, with the product's identity and the marker that names the record
  // it reads, and no payloads. It travels packed as any program payload
  // does, with its digest, and the installer writes it beside the files.
  std::optional<StoreItem> uninstaller;
  if (plan.product && plan.product->info.Uninstall) {
    const pe::Image uninstallerStub(LoadStub(kUninstallerStub, a.uninstallerStub));
    int itsStore = 0;
    std::vector<pe::Resource> own = StubResources(uninstallerStub, itsStore);
    const std::string marker = copy::kUninstallerMarkerData;
    own.push_back(StoreResource(copy::kUninstallerMarker, {marker.begin(), marker.end()}));
    const std::vector<uint8_t> image =
        uninstallerStub.WithResources(WithProduct(own, *plan.product));
    StoreItem& it = uninstaller.emplace();
    it.resName = copy::kUninstallerPayload;
    it.file = "(uninstaller)";
    it.packed = script::Packing::Lzma;
    it.original = image.size();
    it.stored = PackPayload(image.data(), image.size(), script::Packing::Lzma);
    digests[it.resName] = {copy::Crc32Of(it.stored.data(), it.stored.size()), it.stored.size(),
                           std::nullopt};
    resources.push_back(StoreResource(it.resName, it.stored));
  }
  const std::string digestTable = copy::FormatDigests(digests);
  resources.push_back(StoreResource(copy::kDigestResource,
                                    std::vector<uint8_t>(digestTable.begin(), digestTable.end())));

  // The product's identity in place of the stub's; without a product
  // block every resource of the stub stays as it is.
  if (plan.product) resources = WithProduct(resources, *plan.product);

  pe::WriteNotes notes;
  Sha256 sha;
  const uint64_t size = stub.WriteWithResources(
      resources,
      [&](const uint8_t* d, size_t n) {
        sha.Update(d, n);
        out.Write(d, n);
      },
      &notes,
      [](uint64_t total) {
        if (total > kMaxInstaller) throw ToolError(TooLargeText(total));
      });
  out.Commit();
  if (replaced)
    std::fprintf(stderr, "note: the stub's own %d store resource(s) were replaced\n", replaced);
  if (notes.droppedCertificate || notes.droppedOverlay)
    std::fprintf(stderr, "note: the stub's signature and data after its image were dropped\n");
  if (notes.droppedSymbols)
    std::fprintf(stderr, "note: the stub's symbol table was dropped (strip it to silence this)\n");
  for (const std::string& path : plan.linked)
    std::fprintf(stderr,
                 "note: '%s' is a symbolic link: build follows it and packs the file it names\n",
                 path.c_str());

  StoreItem rules;
  rules.resName = copy::kScriptResource;
  rules.file = "(script)";
  rules.original = text.size();
  // The script as the resource holds it, not a third copy.
  rules.readBack = pe::ByteView{reinterpret_cast<const uint8_t*>(text.data()), text.size()};
  std::vector<StoreItem> table{rules};
  table.insert(table.end(), plan.items.begin(), plan.items.end());
  if (uninstaller) table.push_back(*uninstaller);
  // With the installer or the findings on standard output, the report
  // goes to stderr.
  FILE* report = a.out == "-" || a.json ? stderr : stdout;
  PrintStoreTable(table, report);
  if (plan.fromSourceFolder)
    std::fprintf(report, "%d file(s) are read from the source folder at install time, not packed\n",
                 plan.fromSourceFolder);
  std::fprintf(report, "stub:   %s (%zu resource(s) kept)\n", a.stub.c_str(), kept);
  if (uninstaller) std::fprintf(report, "uninstaller stub: %s\n", a.uninstallerStub.c_str());
  std::fprintf(report, "wrote:  %s (%" PRIu64 " bytes)\n", a.out.c_str(), size);
  std::fprintf(report, "sha256: %s\n", sha.Hex().c_str());
  return 0;
}

}  // namespace tools
