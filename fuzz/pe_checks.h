// What mkinstall must do with any file given to it as an installer or a
// stub; shared by the libFuzzer target and the corpus replay. Each returns
// an empty string or what went wrong; a crash or a sanitizer's report is a
// fault too.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands.h"
#include "io.h"
#include "pack_store.h"
#include "pe_image.h"

namespace fuzzchecks {

// Reads the file as list and extract do, extracts it into a scratch
// folder, and rewrites its resources with one more payload, which must
// read back.
inline std::string CheckPe(const uint8_t* data, size_t size, const std::string& scratch) {
  namespace fs = std::filesystem;
  std::vector<uint8_t> bytes(data, data + size);
  std::vector<pe::Resource> resources;
  std::vector<uint8_t> rewritten;
  try {
    pe::Image image(bytes);
    uint64_t total = 0;
    for (const pe::Resource& r : image.resources()) total += r.data.size();
    if (total > size) return "resources hold more bytes than the file";
    resources = image.resources();
    try {
      tools::ReadStore(image);
    } catch (const pe::PeError&) {
      throw;
    } catch (const tools::ToolError&) {
      // A store that could be read two ways is refused, which is fine.
    }
    pe::Resource extra;
    extra.type = pe::ResKey::Name("RT_RCDATA");
    extra.name = pe::ResKey::Name("FUZZ_EXTRA");
    extra.lang = 1049;
    extra.data = {'f', 'u', 'z', 'z'};
    resources.push_back(extra);
    try {
      rewritten = image.WithResources(resources);
    } catch (const pe::PeError&) {
      // An image whose resources cannot be rewritten (two under one key,
      // sections in the way) is refused, which is fine.
    }
  } catch (const pe::PeError&) {
    return {};
  }
  if (!rewritten.empty()) {
    try {
      pe::Image back(rewritten);
      bool found = false;
      for (const pe::Resource& r : back.resources())
        found |= r.name == pe::ResKey::Name("FUZZ_EXTRA") && r.data.size() == 4;
      if (!found) return "the rewritten image lost the payload it was given";
    } catch (const pe::PeError& e) {
      return std::string("the rewritten image does not read back: ") + e.what();
    }
  }
  // list and extract themselves, on the file as it was given.
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  const std::string in = scratch + "/in.exe";
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(data),
                                            static_cast<std::streamsize>(size));
  try {
    tools::CmdList({in});
  } catch (const std::exception&) {
  }
  try {
    tools::CmdExtract({in, scratch + "/out"});
  } catch (const std::exception&) {
  }
  for (const auto& e : fs::recursive_directory_iterator(scratch)) {
    const std::string p = fs::relative(e.path(), scratch).string();
    if (p.rfind("..", 0) == 0) return "extract wrote outside its folder: " + p;
  }
  return {};
}

}  // namespace fuzzchecks
