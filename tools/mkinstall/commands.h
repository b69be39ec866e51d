// The sub-commands of mkinstall. Each takes the arguments after its name
// and returns the process exit status.
#pragma once

#include <string>
#include <vector>

namespace tools {

using Args = std::vector<std::string>;

int CmdShow(const Args& args);

}  // namespace tools
