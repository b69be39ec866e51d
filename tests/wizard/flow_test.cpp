#include "wizard/flow.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "copy/copy_engine.h"
#include "support/fake_window.h"
#include "wizard/texts.h"

namespace {

using testing_support::FakeWindow;

const char kOneCopyBlock[] =
    "<cf>\r\n!info\r\nhello\r\n!dst\r\nc:\\timoran\\\r\n!files\r\na.txt\r\n!ico\r\n"
    "y|timoran.exe\r\n<end>\r\n";
const char kOneStartBlock[] = "<start>\r\n!info\r\nrun it\r\n!start\r\ny|c:\\t\\task.exe\r\n<end>\r\n";

// Records what the handlers asked of the system.
struct Recorder {
  std::optional<std::string> resource;
  std::optional<std::string> file;
  std::vector<std::string> calls;
  bool failCopy = false;

  wizard::FlowActions Actions() {
    wizard::FlowActions a;
    a.rulesResource = [this] { return resource; };
    a.readFile = [this](const std::string& name) {
      calls.push_back("read " + name);
      return file;
    };
    a.copyFiles = [this](script::InstallState& st, wizard::WindowOps&) {
      calls.push_back("copy " + st.DstDir);
      if (failCopy) throw std::runtime_error("Range check error");
      copyfiles::EndWithBackslash(st.DstDir);
    };
    a.createDesktopLink = [this](const std::string& t) { calls.push_back("link " + t); };
    a.startAndWait = [this](const std::string& p) { calls.push_back("start " + p); };
    return a;
  }
};

TEST(LoadScript, WhereTheScriptComesFrom) {
  struct Case {
    const char* name;
    std::optional<std::string> resource;
    std::optional<std::string> file;
    std::string wantMess;
    bool wantNextEnabled;
    std::string wantBlock;
  };
  const Case cases[] = {
      {"resource", std::string(kOneCopyBlock), std::nullopt, "hello", true, "<cf>"},
      {"resource wins over file", std::string(kOneCopyBlock), std::string(kOneStartBlock), "hello",
       true, "<cf>"},
      {"file when no resource", std::nullopt, std::string(kOneStartBlock), "run it", true,
       "<start>"},
      {"empty resource means no script", std::string(), std::string(kOneCopyBlock),
       wizard::kNoScriptText, false, ""},
      {"nothing at all", std::nullopt, std::nullopt, wizard::kNoScriptText, false, ""},
      {"empty file: closing page", std::nullopt, std::string(), wizard::kClosingText, true, ""},
  };
  for (const Case& c : cases) {
    Recorder rec;
    rec.resource = c.resource;
    rec.file = c.file;
    FakeWindow w;
    script::InstallState st;
    st.RuleLine = 7;
    wizard::LoadScript(st, w, rec.Actions());
    EXPECT_EQ(w.mess, c.wantMess) << c.name;
    EXPECT_EQ(w.nextEnabled, c.wantNextEnabled) << c.name;
    EXPECT_EQ(st.RuleBlock, c.wantBlock) << c.name;
    if (!c.wantNextEnabled) {
      EXPECT_FALSE(w.panelDST || w.panelSTA || w.gauge) << c.name << ": panels must stay hidden";
    }
    if (c.resource) {
      EXPECT_TRUE(rec.calls.empty()) << c.name << ": the file must not be tried";
    } else {
      ASSERT_EQ(rec.calls.size(), 1u) << c.name;
      EXPECT_EQ(rec.calls[0], "read install.rules.cfg.ini") << c.name;
    }
  }
}

TEST(PerformPage, DestinationPageCopiesLinksAndMovesOn) {
  struct Case {
    const char* name;
    std::string typed;
    bool ticked;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"typed without backslash", "c:\\timoran", true,
       {"copy c:\\timoran", "link c:\\timoran\\timoran.exe"}},
      {"typed with backslash", "c:\\timoran\\", true,
       {"copy c:\\timoran\\", "link c:\\timoran\\timoran.exe"}},
      {"option unticked", "d:\\x", false, {"copy d:\\x"}},
  };
  for (const Case& c : cases) {
    Recorder rec;
    rec.resource = std::string(kOneCopyBlock);
    FakeWindow w;
    script::InstallState st;
    wizard::LoadScript(st, w, rec.Actions());
    w.editDST = c.typed;
    w.checkSC = c.ticked;
    w.log.clear();
    wizard::PerformPage(st, w, rec.Actions());
    EXPECT_EQ(rec.calls, c.want) << c.name;
    ASSERT_FALSE(w.log.empty());
    EXPECT_EQ(w.log.front(), "repaintNextSkin") << c.name << ": the skin is repainted first";
    EXPECT_EQ(w.log[1], std::string("mess=") + wizard::kCopyingText) << c.name;
    EXPECT_EQ(w.mess, wizard::kClosingText) << c.name;
  }
}

TEST(PerformPage, FailedCopyLeavesThePageAndASecondNextRepeatsIt) {
  Recorder rec;
  rec.resource = std::string(kOneCopyBlock);
  rec.failCopy = true;
  FakeWindow w;
  script::InstallState st;
  wizard::LoadScript(st, w, rec.Actions());
  const int line = st.RuleLine;
  w.editDST = "e:\\first";
  w.checkSC = true;
  EXPECT_THROW(wizard::PerformPage(st, w, rec.Actions()), std::runtime_error);
  EXPECT_EQ(w.mess, wizard::kCopyingText);
  EXPECT_EQ(st.RuleBlock, "<cf>");
  EXPECT_EQ(st.RuleLine, line);

  rec.failCopy = false;
  w.editDST = "e:\\second";
  wizard::PerformPage(st, w, rec.Actions());
  const std::vector<std::string> want = {"copy e:\\first", "copy e:\\second",
                                         "link e:\\second\\timoran.exe"};
  EXPECT_EQ(rec.calls, want);
  EXPECT_EQ(w.mess, wizard::kClosingText);
}

TEST(PerformPage, StartPageRunsOnlyWhenTicked) {
  for (bool ticked : {true, false}) {
    Recorder rec;
    rec.resource = std::string(kOneStartBlock);
    FakeWindow w;
    script::InstallState st;
    wizard::LoadScript(st, w, rec.Actions());
    w.checkSTA = ticked;
    wizard::PerformPage(st, w, rec.Actions());
    const std::vector<std::string> want =
        ticked ? std::vector<std::string>{"start c:\\t\\task.exe"} : std::vector<std::string>{};
    EXPECT_EQ(rec.calls, want) << "ticked=" << ticked;
    EXPECT_EQ(w.mess, wizard::kClosingText);
  }
}

TEST(PerformPage, DoesNothingWhileNoPageIsOpen) {
  Recorder rec;
  FakeWindow w;
  script::InstallState st;
  st.RuleText = "just text\r\n";
  w.log.clear();
  wizard::PerformPage(st, w, rec.Actions());
  EXPECT_TRUE(rec.calls.empty());
  const std::vector<std::string> want = {"repaintNextSkin"};
  EXPECT_EQ(w.log, want);
}

}  // namespace
