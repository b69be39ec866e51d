// The interpreter's page operations as the wizard's window sees them, and
// the copy's progress on its gauge.
#include "wizard/page_ops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_window.h"
#include "support/script_text.h"
#include "wizard/report.h"
#include "wizard/texts.h"

namespace wizard {
namespace {

using script::InstallState;
using testing_support::Crlf;
using testing_support::Fresh;

// The page operations, in their order, as a window sees them.
TEST(ApplyNextBlock, PageOperationsInOrder) {
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> wantLog;
  } cases[] = {
      {"destination page, shortcut offered and ticked",
       "<cf>\n!info\nhi\n!dst\nc:\\x\n!ico\ny|x.exe\n<end>\n",
       {"message=hi", "startPanel=0", "destinationPanel=1", "folder=c:\\x", "shortcut=1",
        "shortcutEnabled=1"}},
      {"destination page, default no", "<cf>\n!ico\nn|x.exe\n<end>\n",
       {"message=", "startPanel=0", "destinationPanel=1", "folder=", "shortcut=0", "shortcutEnabled=1"}},
      {"destination page without a shortcut target", "<cf>\n!ico\ny\n<end>\n",
       {"message=", "startPanel=0", "destinationPanel=1", "folder=", "shortcut=0", "shortcutEnabled=0"}},
      {"start page", "<start>\n!info\nrun\n!start\ny|p.exe\n<end>\n",
       {"message=run", "startPanel=1", "destinationPanel=0", "gauge=0", "start=1"}},
      {"start page without !start", "<start>\n<end>\n",
       {"message=", "startPanel=1", "destinationPanel=0", "gauge=0", "start=0"}},
      {"closing page", "",
       {std::string("message=") + wizard::kClosingText, "destinationPanel=0", "startPanel=0", "next=0",
        std::string("cancel=") + wizard::kCloseCaption, "focusCancel"}},
      {"no marker: no operation", "junk\n", {}},
  };
  for (const Case& c : cases) {
    InstallState st = Fresh(Crlf(c.script));
    testing_support::FakeWindow w;
    ApplyNextBlock(st, w);
    EXPECT_EQ(w.log, c.wantLog) << c.name;
  }
}

// The copy's progress on the gauge: shown at 0 of the entry count and
// painted at once, moved and painted after each entry, hidden at the end;
// each file put in place goes to the run's report, when there is one.
TEST(GaugeProgress, ShowsTheCopyAndReportsEachFile) {
  struct Case {
    const char* name;
    int count;
    std::vector<std::string> wantLog;
  } cases[] = {
      {"no entries", 0, {"gauge=1", "gaugePos=0", "gaugeMax=0", "repaint", "gauge=0"}},
      {"three entries", 3,
       {"gauge=1", "gaugePos=0", "gaugeMax=3", "repaint", "gaugePos=1", "repaint", "gaugePos=2",
        "repaint", "gaugePos=3", "repaint", "gauge=0"}},
  };
  for (const Case& c : cases) {
    for (bool reported : {true, false}) {
      testing_support::FakeWindow w;
      std::vector<std::string> lines;
      Report report([&lines](const std::string& line) { lines.push_back(line); });
      GaugeProgress gauge(w, reported ? &report : nullptr);
      gauge.Begin(c.count);
      for (int i = 1; i <= c.count; ++i) {
        gauge.Wrote("c:\\t\\\\sub\\f" + std::to_string(i), 1000u * i);
        gauge.Done(i);
      }
      gauge.End();
      EXPECT_EQ(w.log, c.wantLog) << c.name;
      std::vector<std::string> want;
      for (int i = 1; reported && i <= c.count; ++i)
        want.push_back("file c:\\t\\\\sub\\f" + std::to_string(i) + ": " +
                       std::to_string(1000 * i) + " bytes");
      EXPECT_EQ(lines, want) << c.name << (reported ? ", reported" : ", no report");
    }
  }
}

}  // namespace
}  // namespace wizard
