// Run-and-wait with real processes: our sleeper program sleeps, then
// leaves a marker beside itself with what it was given.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "scratch.h"
#include "shell/run_wait.h"
#include "shell/texts.h"

namespace shell {
namespace {

using shell_test::FileExists;
using shell_test::OwnFolder;
using shell_test::ReadWholeFile;
using shell_test::ScratchFolder;
using shell_test::WriteWholeFile;

// Copies the sleeper into `folder` and gives the copy's path.
std::string PlaceSleeper(const std::string& folder) {
  const std::string copy = folder + "\\sleeper.exe";
  EXPECT_TRUE(CopyFileA((OwnFolder() + "sleeper.exe").c_str(), copy.c_str(), FALSE))
      << "cannot copy the sleeper to " << copy;
  return copy;
}

struct Marker {
  std::string argc, folder, commandLine;
};

Marker ReadMarker(const std::string& folder) {
  const std::string text = ReadWholeFile(folder + "\\sleeper.marker");
  Marker marker;
  auto first = text.find('\n');
  auto second = text.find('\n', first + 1);
  if (first == std::string::npos || second == std::string::npos) return {"<no marker>", "", ""};
  marker.argc = text.substr(0, first);
  marker.folder = text.substr(first + 1, second - first - 1);
  marker.commandLine = text.substr(second + 1);
  return marker;
}

// The current folder for a test, put back when it ends.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::string& folder) {
    char saved[MAX_PATH];
    saved_.assign(saved, GetCurrentDirectoryA(MAX_PATH, saved));
    EXPECT_TRUE(SetCurrentDirectoryA(folder.c_str()));
  }
  ~CurrentFolder() { SetCurrentDirectoryA(saved_.c_str()); }

 private:
  std::string saved_;
};

class RunWaitTest : public ::testing::Test {
 protected:
  ScratchFolder scratch_{"run"};
};

struct StartCase {
  const char* name;
  std::string programFolder;  // where the sleeper is put, under the scratch folder
  std::string command;        // how the script names it ("" = its full path)
};

TEST_F(RunWaitTest, WaitsForTheProgramWhichRunsInItsOwnFolderWithoutArguments) {
  const StartCase cases[] = {
      {"full path", "app", ""},
      {"path with spaces needs no quotes", "Program Files\\time table", ""},
      {"relative path", "bin", "bin\\sleeper.exe"},
  };
  CurrentFolder here(scratch_.Path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = scratch_.MakeFolder(c.programFolder);
    const std::string program = PlaceSleeper(folder);

    EXPECT_EQ(StartAndWait(c.command.empty() ? program : c.command), 37u) << "its exit code";

    // The sleeper writes its marker only after sleeping: a marker here
    // means StartAndWait waited for it to end.
    Marker marker = ReadMarker(folder);
    EXPECT_EQ(marker.argc, "1") << "command line: " << marker.commandLine;
    EXPECT_EQ(marker.folder, folder);
  }
}

// The start fails and says which program and why; there is nothing to wait for.
TEST_F(RunWaitTest, AProgramThatCannotStartIsReported) {
  const std::string folder = scratch_.MakeFolder("app");
  const std::string program = PlaceSleeper(folder);
  const std::string text = folder + "\\readme.exe";
  WriteWholeFile(text, "not a program\r\n");
  const struct {
    const char* name;
    std::string command;
  } cases[] = {
      {"no such file", folder + "\\nothing.exe"},
      {"not a program", text},
      {"empty path", ""},
      {"path in quotes", "\"" + program + "\""},
      {"path with arguments", program + " /quiet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string prefix = std::string(kCannotStartText) + " \"" + c.command + "\": ";
    try {
      StartAndWait(c.command);
      ADD_FAILURE() << "started: " << c.command;
    } catch (const StartError& e) {
      const std::string have = e.what();
      EXPECT_EQ(have.substr(0, prefix.size()), prefix) << "have: " << have;
      EXPECT_GT(have.size(), prefix.size()) << "no reason given: " << have;
      EXPECT_EQ(have.find("%1"), std::string::npos) << "have: " << have;
    }
    EXPECT_FALSE(FileExists(folder + "\\sleeper.marker"));
  }
}

// A bare file name has no folder part; it runs from the current folder,
// which is its own, instead of being refused for an empty folder text.
TEST_F(RunWaitTest, BareFileNameRunsInTheCurrentFolder) {
  const std::string folder = scratch_.MakeFolder("bare");
  PlaceSleeper(folder);
  CurrentFolder here(folder);
  StartAndWait("sleeper.exe");
  Marker marker = ReadMarker(folder);
  EXPECT_EQ(marker.argc, "1") << "command line: " << marker.commandLine;
  EXPECT_EQ(marker.folder, folder);
}

}  // namespace
}  // namespace shell
