// The sub-commands of mkinstall. Each takes the arguments after its name
// and returns the process exit status.
#pragma once

#include <string>
#include <vector>

namespace tools {

using Args = std::vector<std::string>;

int CmdShow(const Args& args);
int CmdBuild(const Args& args);
int CmdCheck(const Args& args);
int CmdList(const Args& args);
int CmdExtract(const Args& args);
int CmdCompress(const Args& args);
int CmdDecompress(const Args& args);

// The pages of a script (CP1251) as `show` prints them.
void PrintScriptPages(const std::string& text, bool json);

}  // namespace tools
