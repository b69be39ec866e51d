// mkinstall: the packager's tool for the installer's scripts and payloads.
#include <cstdio>
#include <cstring>
#include <exception>

#include "commands.h"

namespace {

struct Command {
  const char* name;
  const char* usage;
  int (*run)(const tools::Args&);
};

const Command kCommands[] = {
    {"show", "show [--json] SCRIPT        print the pages the wizard shows", tools::CmdShow},
    {"build", "build SCRIPT --src DIR -o SETUP.exe [--stub STUB.exe] [--werror]\n"
              "                              make an installer of the script and its files",
     tools::CmdBuild},
    {"check", "check SCRIPT --src DIR [--werror]\n"
              "                              run build's checks and write nothing",
     tools::CmdCheck},
    {"list", "list [--verify] SETUP.exe   print an installer's pages, its payloads and their\n"
             "                              digests (CRC-32 and size as stored); --verify checks\n"
             "                              every payload against its digest. Exits 1 on a missing\n"
             "                              or damaged payload or a table of digests that does not\n"
             "                              fit the payloads; under --verify also on an installer\n"
             "                              without a table, which nothing can be checked against",
     tools::CmdList},
    {"compress", "compress IN OUT             LZW-compress a file (\"-\": stdin/stdout)", tools::CmdCompress},
    {"decompress", "decompress IN OUT           decode an LZW stream; refuses a damaged one", tools::CmdDecompress},
    {"extract", "extract SETUP.exe DIR [--force]\n"
                "                              write an installer's files as it installs them, inside\n"
                "                              DIR only (no links followed; --force replaces files)",
     tools::CmdExtract},
};

void Usage(FILE* out) {
  std::fprintf(out, "usage: mkinstall COMMAND [ARGS]\n\ncommands:\n");
  for (const Command& c : kCommands) std::fprintf(out, "  %s\n", c.usage);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help")) {
    Usage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  for (const Command& c : kCommands) {
    if (std::strcmp(argv[1], c.name) == 0) {
      try {
        return c.run(tools::Args(argv + 2, argv + argc));
      } catch (const std::exception& e) {
        std::fprintf(stderr, "mkinstall %s: %s\n", c.name, e.what());
        return 1;
      }
    }
  }
  std::fprintf(stderr, "mkinstall: unknown command '%s'\n", argv[1]);
  Usage(stderr);
  return 2;
}
