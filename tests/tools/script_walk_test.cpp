// The walk that keeps no file entries: the list it reads back from the
// text is the one the wizard's state holds, entry for entry and line for
// line, at every call.
#include "script_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "script/interpreter.h"
#include "support/script_text.h"

namespace tools {
namespace {

// Each file line's number, as the interpreter tells it.
class FileLines : public script::ReadObserver {
 public:
  void OnLine(const script::LineEvent& e) override {
    if (e.role == script::LineRole::FileLine) lines.push_back({e.line, *e.entry});
  }
  std::vector<std::pair<int, script::TFileRec>> lines;
};

TEST(WalkedFiles, ReadsBackTheListTheStateWouldHold) {
  const char* scripts[] = {
      "<cf>\n!files\na.txt | r:a\nb.txt | \\sub\\ | lzw\n<end>\n",
      // Empty and comment lines inside a section, which the collection
      // skips, and a "!files" section twice in one block.
      "<cf>\n!files\na.txt\n\n# note\nb.txt | r:b\n\n!src\nsrc\n!files\nc.txt | lzma\n#\nd.txt\n<end>\n",
      // Two pages and a start page between them; a block without <end>.
      "<cf>\n!files\none | r:1\n<end>\n<start>\n!info\nhi\n<end>\n<cf>\n!files\ntwo | r:2\nthree\n",
      // Lines the collection stops at, then more files; a lone CR.
      "<cf>\n!files\nx | r:x\n!ico\ny|\\x\n!files\n  spaced name  | R:Up | lzw | more|bars\n<end>\neof\n",
      "<cf>\n!files\na\rbc\n\nd | r:d\n<end>\n",
      "<cf>\n!info\nno files\n<end>\n",
      "",
  };
  for (const char* raw : scripts) {
    const std::string text = testing_support::Crlf(raw);
    std::vector<size_t> kept;
    FileLines told;
    const script::InstallState whole = WalkScript(
        text, [&kept](const WalkStep& s) { kept.push_back(s.state.FileList.size()); }, &told);
    ASSERT_EQ(whole.FileList.size(), told.lines.size()) << raw;

    WalkedFiles files;
    std::vector<size_t> read;
    FileLines toldToo;
    const script::InstallState st = WalkScript(
        text,
        [&read](const WalkStep& s) {
          EXPECT_TRUE(s.state.FileList.empty());
          read.push_back(s.files->size());
        },
        &toldToo, &files);
    EXPECT_EQ(read, kept) << raw;
    EXPECT_EQ(toldToo.lines, told.lines) << raw;
    std::vector<std::pair<int, script::TFileRec>> back;
    files.ForEach(st.RuleText, [&](const WalkedEntry& e) {
      back.push_back({e.line, e.rec});
      EXPECT_EQ(script::LineAt(st.RuleText.str(), e.at), st.RuleText.Line(e.line)) << raw;
    });
    EXPECT_EQ(back, told.lines) << raw;
  }
}

}  // namespace
}  // namespace tools
