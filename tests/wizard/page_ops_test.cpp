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

// The gauge's clock in these tests: what the test sets.
uint32_t now = 0;
uint32_t Now() { return now; }

// The copy's progress on the gauge: shown at 0 and painted at once, moved
// by the bytes done over 0..1000 and the window let answer only when the
// clock has gone on by the turn's interval since the last turn (or the
// start), never more often however many pieces come; hidden at the end.
// Each file put in place goes to the run's report, when there is one.
TEST(GaugeProgress, MovesByBytesAtABoundedRate) {
  struct Piece {
    uint32_t at;  // the clock, in milliseconds
    uint64_t done, total;
  };
  struct Case {
    const char* name;
    std::vector<Piece> pieces;
    std::vector<std::string> wantMoves;  // the gauge's positions after Begin's
    int wantTurns;
    uint32_t start = 0;  // the clock at Begin
  };
  const std::vector<std::string> begin = {"gauge=1", "gaugePos=0", "gaugeMax=1000", "repaint"};
  std::vector<Piece> thousandsAtOnce;
  for (uint64_t i = 1; i <= 3000; ++i) thousandsAtOnce.push_back({39, i, 3000});
  const Case cases[] = {
      {"no pieces", {}, {}, 0},
      {"a quick copy: no turn", {{10, 5, 10}, {39, 10, 10}}, {}, 0},
      {"one large file",
       {{40, 100, 1000}, {50, 150, 1000}, {80, 250, 1000}, {119, 300, 1000}, {120, 999, 1000}},
       {"gaugePos=100", "gaugePos=250", "gaugePos=999"},
       3},
      {"thousands of pieces within one interval", thousandsAtOnce, {}, 0},
      {"bytes past the total stay at the end", {{40, 12, 10}}, {"gaugePos=1000"}, 1},
      {"no bytes to count: at the start until the end", {{40, 0, 0}}, {"gaugePos=0"}, 1},
      {"a total beyond 4 GB", {{40, 3ull << 32, 6ull << 32}}, {"gaugePos=500"}, 1},
      {"the clock wraps around", {{0xFFFFFFFFu, 1, 4}, {0x18, 2, 4}}, {"gaugePos=500"}, 1,
       0xFFFFFFF0u},
  };
  for (const Case& c : cases) {
    for (bool reported : {true, false}) {
      testing_support::FakeWindow w;
      std::vector<std::string> lines;
      Report report([&lines](const std::string& line) { lines.push_back(line); });
      now = c.start;
      GaugeProgress gauge(w, reported ? &report : nullptr, Now);
      gauge.Begin(static_cast<int>(c.pieces.size()));
      for (const Piece& p : c.pieces) {
        now = p.at;
        gauge.Advanced(p.done, p.total);
      }
      gauge.Wrote("c:\\t\\\\sub\\f", 1000);
      gauge.Done(1);
      gauge.End();
      std::vector<std::string> want = begin;
      want.insert(want.end(), c.wantMoves.begin(), c.wantMoves.end());
      want.insert(want.end(), {"gaugePos=1000", "gauge=0"});
      EXPECT_EQ(w.log, want) << c.name;
      EXPECT_EQ(w.turns, c.wantTurns) << c.name;
      const std::vector<std::string> wantLines =
          reported ? std::vector<std::string>{"file c:\\t\\\\sub\\f: 1000 bytes"}
                   : std::vector<std::string>{};
      EXPECT_EQ(lines, wantLines) << c.name << (reported ? ", reported" : ", no report");
    }
  }
}

// A copy that fails between turns leaves the gauge where it got to; one
// that ended keeps it full.
TEST(GaugeProgress, AFailedCopyShowsHowFarItGot) {
  for (bool ended : {false, true}) {
    testing_support::FakeWindow w;
    now = 0;
    GaugeProgress gauge(w, nullptr, Now);
    gauge.Begin(2);
    now = 10;
    gauge.Advanced(30, 100);
    if (ended) gauge.End();
    gauge.ShowReached();
    EXPECT_EQ(w.gaugePos, ended ? 1000 : 300) << (ended ? "ended" : "failed");
    EXPECT_EQ(w.turns, 0);
  }
}

// Without a clock (no one to answer) the window is never turned.
TEST(GaugeProgress, WithoutAClockNeverTurns) {
  testing_support::FakeWindow w;
  GaugeProgress gauge(w, nullptr, nullptr);
  gauge.Begin(1);
  for (uint64_t i = 0; i <= 100; ++i) gauge.Advanced(i, 100);
  gauge.End();
  EXPECT_EQ(w.turns, 0);
  EXPECT_EQ(w.gaugePos, 1000);
}

// A turn in which the user chose to stop ends the copy there.
TEST(GaugeProgress, AStopAtATurnEndsTheCopy) {
  testing_support::FakeWindow w;
  w.stopAtTurn = 2;
  now = 0;
  GaugeProgress gauge(w, nullptr, Now);
  gauge.Begin(1);
  now = 40;
  gauge.Advanced(1, 4);
  now = 60;
  gauge.Advanced(2, 4);  // no turn yet
  now = 80;
  EXPECT_THROW(gauge.Advanced(3, 4), CopyStopped);
  EXPECT_EQ(w.turns, 2);
}

}  // namespace
}  // namespace wizard
