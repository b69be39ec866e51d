// The sub-commands of mkinstall. Each takes the arguments after its name
// and returns the process exit status.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

using Args = std::vector<std::string>;

// Thrown by a command given arguments it cannot take. main answers with
// the command's usage line from its table, `note` after it, and exit
// status 2, so each usage line is written once, in the table.
struct UsageError : std::runtime_error {
  explicit UsageError(std::string note = {})
      : std::runtime_error("a usage error"), note(std::move(note)) {}
  std::string note;
};

// The value after the option at args[i]: moves i onto it; false when the
// option is the last argument.
inline bool TakeValue(const Args& args, size_t& i, std::string& value) {
  if (i + 1 >= args.size()) return false;
  value = args[++i];
  return true;
}

int CmdShow(const Args& args);
int CmdBuild(const Args& args);
int CmdCheck(const Args& args);
int CmdList(const Args& args);
int CmdExtract(const Args& args);
int CmdCompress(const Args& args);
int CmdDecompress(const Args& args);
int CmdInit(const Args& args);

// The pages of a script, given as stored (CP1251, or UTF-8 after its
// mark), as `show` prints them. The stored bytes are read once from the
// start, each told to `readPast`, and not again.
void PrintScriptPages(std::string_view stored, bool json,
                      const std::function<void(size_t offset)>& readPast = nullptr);

}  // namespace tools
