#include "wizard/flow.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "copy/copy_files.h"
#include "script/variables.h"
#include "support/fake_window.h"
#include "wizard/texts.h"

namespace {

using testing_support::FakeWindow;

constexpr script::PageKind kDestination = script::PageKind::Destination;
constexpr script::PageKind kStart = script::PageKind::Start;
// RuleBlock is None both when no script was found and once the closing page is reached, as the
// LoadScript cases show, so the message or the returned kind has to tell the two apart.
constexpr script::PageKind kNone = script::PageKind::None;

const char kOneCopyBlock[] =
    "<cf>\r\n!info\r\nhello\r\n!dst\r\nc:\\timoran\\\r\n!files\r\na.txt\r\n!ico\r\n"
    "y|timoran.exe\r\n<end>\r\n";
const char kOneStartBlock[] = "<start>\r\n!info\r\nrun it\r\n!start\r\ny|c:\\t\\task.exe\r\n<end>\r\n";

// Records what the handlers asked of the system.
struct Recorder {
  // An unset resource lets the file be tried; a set but empty one counts as found and stops the
  // search.
  std::optional<std::string> resource;
  std::optional<std::string> file;
  // One entry for each request, a verb and its argument, in the order made. Tests compare the
  // whole vector, so an extra, missing or reordered request fails them.
  std::vector<std::string> calls;
  // Looked up at each call rather than when Actions() runs, so a test can clear a flag between two
  // presses.
  bool failCopy = false, failLink = false, failStart = false;
  // The stand-in copy goes on telling its progress until it is stopped.
  bool copyUntilStopped = false;
  // How often the stand-in wait for a program lets the window answer.
  int waitingTurns = 0;
  // Files the stand-in copy says it wrote.
  std::vector<std::pair<std::string, uint64_t>> wrote;

  // The lambdas hold this, so the Recorder must outlive every FlowActions made from it. Several
  // sets made from one Recorder all write to the same calls, which lets a test ask for a new set
  // at each step.
  wizard::FlowActions Actions() {
    wizard::FlowActions a;
    a.rulesResource = [this] { return resource; };
    a.readFile = [this](const std::string& name) {
      calls.push_back("read " + name);
      return file;
    };
    a.copyFiles = [this](script::InstallState& st, copy::Progress& progress) {
      // Noted before the failure check, so a failed attempt is in calls too, with the folder
      // exactly as it was handed over.
      calls.push_back("copy " + st.DstDir);
      if (failCopy) throw std::runtime_error("Range check error");
      // Changes the caller's state, as st is a reference. The names below are joined straight on,
      // so without the backslash e:\Папка and a.txt would be told as e:\Папкаa.txt.
      copy::EndWithBackslash(st.DstDir);
      progress.Begin(static_cast<int>(wrote.size()));
      for (const auto& [name, size] : wrote) progress.Wrote(st.DstDir + name, size);
      // Only a stop ends this: the gauge throws at the turn that finds it.
      while (copyUntilStopped) progress.Advanced(1, 2);
      progress.End();
    };
    // A clock that goes on by 10 ms each time it is read.
    a.clock = [] {
      // Static in a lambda that captures nothing, so all Recorders share one count and it runs on
      // from test to test. Only differences between readings mean anything; each brings the next
      // turn 10 ms nearer, which is how the endless copy gets to its turns.
      static uint32_t t = 0;
      return t += 10;
    };
    a.createDesktopLink = [this](const std::string& t) {
      calls.push_back("link " + t);
      if (failLink) throw std::runtime_error("\"Desktop\" item not found in registry");
      // The path of the link made, which the report puts before the arrow in its shortcut line.
      return std::string("d:\\desk\\timoran.lnk");
    };
    a.startAndWait = [this](const std::string& p, const std::function<void()>& whileWaiting) {
      calls.push_back("start " + p);
      if (failStart) throw std::runtime_error("cannot start it");
      // Each call stands for one moment of the wait in which the window may answer; with
      // waitingTurns at 0 the program seems to end at once.
      for (int i = 0; i < waitingTurns; ++i) whileWaiting();
      // The program's exit code. It is reported as "exit code 3" but does not fail the run, which
      // still ends with 0.
      return 3ul;
    };
    // The report, destination and expand members are left for the test to set on its own copy; the
    // tests that leave them unset show that the flow works without them.
    return a;
  }
};

TEST(LoadScript, WhereTheScriptComesFrom) {
  struct Case {
    const char* name;
    std::optional<std::string> resource;
    std::optional<std::string> file;
    std::string wantMessage;
    bool wantNextEnabled;
    script::PageKind wantBlock;
  };
  const Case cases[] = {
      {"resource", std::string(kOneCopyBlock), std::nullopt, "hello", true, kDestination},
      {"resource wins over file", std::string(kOneCopyBlock), std::string(kOneStartBlock), "hello",
       true, kDestination},
      {"file when no resource", std::nullopt, std::string(kOneStartBlock), "run it", true, kStart},
      {"empty resource means no script", std::string(), std::string(kOneCopyBlock),
       wizard::kNoScriptText, false, kNone},
      {"nothing at all", std::nullopt, std::nullopt, wizard::kNoScriptText, false, kNone},
      {"empty file: closing page", std::nullopt, std::string(), wizard::kClosingText, true, kNone},
  };
  for (const Case& c : cases) {
    Recorder rec;
    rec.resource = c.resource;
    rec.file = c.file;
    FakeWindow w;
    script::InstallState st;
    // A position left over from before: LoadScript has to start the script from its top whatever
    // the state held, or the opening marker would be missed.
    st.RuleLine = 7;
    wizard::LoadScript(st, w, rec.Actions());
    EXPECT_EQ(w.message, c.wantMessage) << c.name;
    EXPECT_EQ(w.nextEnabled, c.wantNextEnabled) << c.name;
    EXPECT_EQ(st.RuleBlock, c.wantBlock) << c.name;
    // Without a script Next stays disabled and no page was applied, so neither panel nor the gauge
    // may have been shown.
    if (!c.wantNextEnabled) {
      EXPECT_FALSE(w.destinationPanel || w.startPanel || w.gauge) << c.name << ": panels must stay hidden";
    }
    // Asks whether a resource is there, not whether it has text: the empty resource still keeps
    // the file from being read, although that case has a good file.
    if (c.resource) {
      EXPECT_TRUE(rec.calls.empty()) << c.name << ": the file must not be tried";
    } else {
      // An ASSERT, because the next line indexes the vector; it ends the whole test, so later
      // cases do not run after it.
      ASSERT_EQ(rec.calls.size(), 1u) << c.name;
      EXPECT_EQ(rec.calls[0], "read install.rules.cfg.ini") << c.name;
    }
  }
}

// The script is decoded where it is loaded, from the resource and from
// the file alike: CP1251 unless it carries the UTF-8 mark, never the
// system's code page. The window and the copy get UTF-8.
TEST(LoadScript, DecodesTheScriptOnce) {
  // A hex escape takes in every hex digit after it, so a letter from a to f placed directly behind
  // one of these bytes would become part of it. Split the literal there if the text changes.
  const std::string cp1251 =
      "<cf>\r\n!info\r\n\xCF\xF0\xE8\xE2\xE5\xF2\r\n!dst\r\nc:\\\xCF\xE0\xEF\xEA\xE0\\\r\n"
      "!files\r\n\xD4\xE0\xE9\xEB.txt | \\\xC4\xEE\xEA\\ | r:\xF4\r\n<end>\r\n";
  // The same script as above behind the three-byte UTF-8 mark. The letters after it are this
  // source's own bytes, so the source must be kept and compiled as UTF-8.
  const std::string utf8 =
      "\xEF\xBB\xBF<cf>\r\n!info\r\nПривет\r\n!dst\r\nc:\\Папка\\\r\n"
      "!files\r\nФайл.txt | \\Док\\ | r:ф\r\n<end>\r\n";
  struct Case {
    const char* name;
    std::optional<std::string> resource, file;
  } cases[] = {
      {"CP1251 resource", cp1251, std::nullopt},
      {"UTF-8 resource", utf8, std::nullopt},
      {"CP1251 file", std::nullopt, cp1251},
      {"UTF-8 file", std::nullopt, utf8},
  };
  for (const Case& c : cases) {
    Recorder rec;
    rec.resource = c.resource;
    rec.file = c.file;
    FakeWindow w;
    script::InstallState st;
    EXPECT_EQ(wizard::LoadScript(st, w, rec.Actions()), kDestination) << c.name;
    EXPECT_EQ(w.message, "Привет") << c.name;
    EXPECT_EQ(w.folder, "c:\\Папка\\") << c.name;
    ASSERT_EQ(st.FileList.size(), 1u) << c.name;
    // The folder Док comes out in lower case while the file's name keeps its capital; the resource
    // name ф goes to upper case below. Changing the case of Cyrillic letters needs the text
    // decoded first, whichever encoding it came in.
    EXPECT_EQ(st.FileList[0].DstName, "\\док\\Файл.txt") << c.name;
    EXPECT_EQ(st.FileList[0].ResName, "Ф") << c.name;
  }
}

TEST(PerformPage, DestinationPageCopiesLinksAndMovesOn) {
  struct Case {
    const char* name;
    std::string typed;
    bool ticked;
    std::vector<std::string> want;
  };
  // The copy is handed the folder as typed, with or without a backslash, yet both spellings must
  // lead to the same shortcut target, with one backslash before timoran.exe.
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
    w.folder = c.typed;
    w.shortcut = c.ticked;
    // Loading has already written the page's own operations to the log; cleared here, its first
    // entry is the first thing PerformPage does.
    w.log.clear();
    wizard::PerformPage(st, w, rec.Actions());
    EXPECT_EQ(rec.calls, c.want) << c.name;
    // Guards front() and the index below, which are undefined on a log that is too short.
    ASSERT_FALSE(w.log.empty());
    EXPECT_EQ(w.log.front(), "repaintNextSkin") << c.name << ": the skin is repainted first";
    EXPECT_EQ(w.log[1], std::string("message=") + wizard::kCopyingText) << c.name;
    EXPECT_EQ(w.message, wizard::kClosingText) << c.name;
  }
}

TEST(PerformPage, FailedCopyLeavesThePageAndASecondNextRepeatsIt) {
  Recorder rec;
  rec.resource = std::string(kOneCopyBlock);
  rec.failCopy = true;
  FakeWindow w;
  script::InstallState st;
  wizard::LoadScript(st, w, rec.Actions());
  // The position after loading. A failed page must leave it alone, since the next press finds its
  // page by it.
  const int line = st.RuleLine;
  w.folder = "e:\\first";
  w.shortcut = true;
  // The failure comes out to the caller, but only after the page's text and the window's idle
  // state are restored, as the checks below require.
  EXPECT_THROW(wizard::PerformPage(st, w, rec.Actions()), std::runtime_error);
  EXPECT_EQ(w.message, "hello") << "the page's own text comes back: nothing is copied any more";
  EXPECT_EQ(w.work, wizard::Work::None) << "the window is free again";
  EXPECT_EQ(st.RuleBlock, kDestination);
  EXPECT_EQ(st.RuleLine, line);

  rec.failCopy = false;
  // The folder is read from the window at each press, so a user can correct it after a failure:
  // the second copy goes to e:\second.
  w.folder = "e:\\second";
  wizard::PerformPage(st, w, rec.Actions());
  // The first press has no link entry although the option was ticked, because a failed copy ends
  // the page's action before the shortcut.
  const std::vector<std::string> want = {"copy e:\\first", "copy e:\\second",
                                         "link e:\\second\\timoran.exe"};
  EXPECT_EQ(rec.calls, want);
  EXPECT_EQ(w.message, wizard::kClosingText);
}

TEST(PerformPage, StartPageRunsOnlyWhenTicked) {
  for (bool ticked : {true, false}) {
    Recorder rec;
    rec.resource = std::string(kOneStartBlock);
    FakeWindow w;
    script::InstallState st;
    wizard::LoadScript(st, w, rec.Actions());
    w.start = ticked;
    wizard::PerformPage(st, w, rec.Actions());
    // Unticked, nothing is started, but the page still counts as done and the closing text follows
    // in both cases.
    const std::vector<std::string> want =
        ticked ? std::vector<std::string>{"start c:\\t\\task.exe"} : std::vector<std::string>{};
    EXPECT_EQ(rec.calls, want) << "ticked=" << ticked;
    EXPECT_EQ(w.message, wizard::kClosingText);
  }
}

TEST(PerformPage, DoesNothingWhileNoPageIsOpen) {
  Recorder rec;
  FakeWindow w;
  script::InstallState st;
  // Set directly, without LoadScript, so there is text but no open page. PerformPage must not
  // begin interpreting it; the repaint of the skin is all that is left.
  st.RuleText = "just text\r\n";
  w.log.clear();
  wizard::PerformPage(st, w, rec.Actions());
  EXPECT_TRUE(rec.calls.empty());
  const std::vector<std::string> want = {"repaintNextSkin"};
  EXPECT_EQ(w.log, want);
}

// A failed shortcut or start leaves the page as it was; the next press
// does the page's whole action again, and unticking the option lets the
// wizard go on. The report keeps each failure and ends with success once
// the closing page is reached.
TEST(PerformPage, AFailedShortcutOrStartLeavesThePageUntilTheOptionIsUnticked) {
  struct Case {
    const char* name;
    const char* script;
    // Pointers to members let one loop serve both rows: each names the flag that breaks the step
    // and the window's option that switches this step off.
    bool Recorder::*fail;
    bool FakeWindow::*option;
    std::string messageAfterFailure;
    std::vector<std::string> callsPerPress;
    wizard::ExitCode code;
  };
  const Case cases[] = {
      {"shortcut",
       kOneCopyBlock,
       &Recorder::failLink,
       &FakeWindow::shortcut,
       "hello",
       {"copy c:\\timoran\\", "link c:\\timoran\\timoran.exe"},
       wizard::ExitCode::ShortcutFailed},
      {"start", kOneStartBlock, &Recorder::failStart, &FakeWindow::start, "run it",
       {"start c:\\t\\task.exe"}, wizard::ExitCode::StartFailed},
  };
  for (const Case& c : cases) {
    Recorder rec;
    rec.resource = std::string(c.script);
    rec.*(c.fail) = true;
    std::vector<std::string> log;
    // The sink holds log by reference, so log is declared first and outlives the report; actions
    // in turn keeps just a pointer to the report.
    wizard::Report report([&log](const std::string& line) { log.push_back(line); });
    wizard::FlowActions actions = rec.Actions();
    actions.report = &report;
    FakeWindow w;
    script::InstallState st;
    wizard::LoadScript(st, w, actions);
    const int line = st.RuleLine;
    const script::PageKind block = st.RuleBlock;
    // The failing step is reached only with its option ticked; otherwise PerformPage would not
    // throw and the checks below would mean nothing.
    ASSERT_TRUE(w.*(c.option)) << c.name << ": the script ticks the option";

    for (int press = 1; press <= 2; ++press) {
      EXPECT_THROW(wizard::PerformPage(st, w, actions), std::runtime_error) << c.name;
      EXPECT_EQ(w.message, c.messageAfterFailure) << c.name;
      EXPECT_EQ(st.RuleLine, line) << c.name;
      EXPECT_EQ(st.RuleBlock, block) << c.name;
      // The code of the failure stays as the result until something later replaces it, here the
      // success of the last press.
      EXPECT_EQ(report.Result(), c.code) << c.name;
    }
    // Two presses give the page's calls twice over: for the shortcut row copy, link, copy, link,
    // so the files are copied again even though only the link failed.
    std::vector<std::string> want = c.callsPerPress;
    want.insert(want.end(), c.callsPerPress.begin(), c.callsPerPress.end());
    EXPECT_EQ(rec.calls, want) << c.name << ": the second press repeats the whole action";
    // rfind with position 0 can match only at the start, so this tests a prefix: "error ", the
    // exit code as a number, then a colon.
    EXPECT_EQ(log.back().rfind("error " + std::to_string(static_cast<int>(c.code)) + ": ", 0), 0u)
        << c.name << ": " << log.back();

    // The failure flag is still set, so the page can succeed now only because the unticked step is
    // skipped.
    w.*(c.option) = false;
    EXPECT_EQ(wizard::PerformPage(st, w, actions), script::PageKind::Closing) << c.name;
    EXPECT_EQ(w.message, wizard::kClosingText) << c.name;
    EXPECT_EQ(report.Result(), wizard::ExitCode::Completed) << c.name;
  }
}

// Two pages, a copy and then a start, for tests that must see whether the wizard goes on to the
// second page or stops at the first.
const char kCopyThenStart[] =
    "<cf>\r\n!info\r\nhello\r\n!dst\r\nc:\\timoran\\\r\n!files\r\na.txt\r\n!ico\r\n"
    "y|timoran.exe\r\n<end>\r\n<start>\r\n!info\r\nrun it\r\n!start\r\ny|c:\\t\\task.exe\r\n"
    "<end>\r\n";

// While a page's work runs the window is busy with it (Next disabled, a
// close handled as the work allows), and free again however it ends.
TEST(PerformPage, TheWindowIsBusyWhileThePageWorks) {
  struct Case {
    const char* name;
    const char* script;
    bool Recorder::*fail;
    std::vector<std::string> wantWork;
  };
  const Case cases[] = {
      {"copy", kOneCopyBlock, nullptr, {"work=copy", "work=none"}},
      {"failed copy", kOneCopyBlock, &Recorder::failCopy, {"work=copy", "work=none"}},
      {"failed shortcut", kOneCopyBlock, &Recorder::failLink, {"work=copy", "work=none"}},
      {"started program", kOneStartBlock, nullptr, {"work=program", "work=none"}},
      {"failed start", kOneStartBlock, &Recorder::failStart, {"work=program", "work=none"}},
  };
  for (const Case& c : cases) {
    Recorder rec;
    rec.resource = std::string(c.script);
    // A null member pointer marks a row where nothing fails, and must not be applied with .*,
    // which would be undefined.
    if (c.fail) rec.*(c.fail) = true;
    FakeWindow w;
    script::InstallState st;
    wizard::LoadScript(st, w, rec.Actions());
    w.log.clear();
    try {
      wizard::PerformPage(st, w, rec.Actions());
    } catch (const std::exception&) {
      // An exception is accepted only in the rows that ask for a failure; it is swallowed so that
      // the log can still be examined.
      EXPECT_TRUE(c.fail) << c.name << ": threw without a failure";
    }
    std::vector<std::string> work;
    // Keeps the work changes and drops the other window operations. Each row wants exactly one
    // pair: the shortcut falls within the copy's work, and "work=none" has to come even when an
    // exception leaves the page.
    for (const std::string& line : w.log)
      if (line.rfind("work=", 0) == 0) work.push_back(line);
    EXPECT_EQ(work, c.wantWork) << c.name;
  }
}

// The user stops the copy at one of its turns: the page's own text comes
// back, nothing after the copy is done (no shortcut, no next page), the
// report says so and ends as a window closed early, and the window closes.
TEST(PerformPage, AStoppedCopyClosesTheWindowAndIsReported) {
  Recorder rec;
  rec.resource = std::string(kCopyThenStart);
  rec.copyUntilStopped = true;
  std::vector<std::string> log;
  wizard::Report report([&log](const std::string& line) { log.push_back(line); });
  wizard::FlowActions actions = rec.Actions();
  actions.report = &report;
  FakeWindow w;
  script::InstallState st;
  wizard::LoadScript(st, w, actions);
  const int line = st.RuleLine;
  // The first turn lets the copy go on and the second one stops it, so a stop in the middle of the
  // work is tested.
  w.stopAtTurn = 2;
  // A stop is not passed on as an error: PerformPage returns no page kind, while a failed copy
  // throws.
  EXPECT_EQ(wizard::PerformPage(st, w, actions), std::nullopt);
  EXPECT_EQ(w.turns, 2);
  EXPECT_TRUE(w.closed);
  EXPECT_EQ(w.message, "hello");
  EXPECT_EQ(w.work, wizard::Work::None);
  // The position stays on the copy page, so the start page that follows in the script was not
  // opened.
  EXPECT_EQ(st.RuleLine, line);
  const std::vector<std::string> wantCalls = {"copy c:\\timoran\\"};
  EXPECT_EQ(rec.calls, wantCalls) << "no shortcut after a stopped copy";
  ASSERT_FALSE(log.empty());
  // The last line carries no "error " prefix, and the result is Closed rather than CopyFailed.
  EXPECT_EQ(log.back(), "stopped by the user");
  EXPECT_EQ(report.Result(), wizard::ExitCode::Closed);
}

// While a started program is awaited the window answers whatever comes.
TEST(PerformPage, TheWindowAnswersWhileAStartedProgramRuns) {
  Recorder rec;
  rec.resource = std::string(kOneStartBlock);
  rec.waitingTurns = 3;
  FakeWindow w;
  int turnsWhileBusy = 0;
  // Adds 1 only for a turn taken while the window is marked busy with the program. A total of 3
  // from three waiting turns shows that the mark was up during each of them.
  w.onTurn = [&] { turnsWhileBusy += w.work == wizard::Work::Program; };
  script::InstallState st;
  wizard::LoadScript(st, w, rec.Actions());
  EXPECT_EQ(wizard::PerformPage(st, w, rec.Actions()), script::PageKind::Closing);
  EXPECT_EQ(turnsWhileBusy, 3);
}

// Unattended, each page is taken with its defaults (or the command line's
// destination) until the closing page or the first failure, whose step
// decides the exit code.
TEST(RunUnattended, TakesEveryPageWithItsDefaultsAndEndsWithTheRightCode) {
  using wizard::ExitCode;
  struct Case {
    const char* name;
    std::optional<std::string> script;  // nullopt: none at all
    std::optional<std::string> destination;
    bool Recorder::*fail;
    ExitCode want;
    std::vector<std::string> wantCalls;
  };
  const std::string copyThenStart = kCopyThenStart;
  std::string noLink = copyThenStart;
  // Changes the single y in front of |timoran.exe to n and leaves the start page's y alone. If
  // that text were no longer in the script, find would return npos and replace would throw.
  noLink.replace(noLink.find("y|timoran"), 1, "n");
  // The first failing step ends the run, so nothing after it is in a row's calls: a failed copy
  // has neither link nor start. An empty script is a finished run, while a missing one, or one
  // that opens no page, gives NoScript.
  const Case cases[] = {
      {"the whole script", copyThenStart, std::nullopt, nullptr, ExitCode::Completed,
       {"copy c:\\timoran\\", "link c:\\timoran\\timoran.exe", "start c:\\t\\task.exe"}},
      {"destination from the command line", copyThenStart, "e:\\other place", nullptr,
       ExitCode::Completed,
       {"copy e:\\other place", "link e:\\other place\\timoran.exe", "start c:\\t\\task.exe"}},
      {"shortcut off by default", noLink, std::nullopt, nullptr, ExitCode::Completed,
       {"copy c:\\timoran\\", "start c:\\t\\task.exe"}},
      {"copy fails", copyThenStart, std::nullopt, &Recorder::failCopy, ExitCode::CopyFailed,
       {"copy c:\\timoran\\"}},
      {"shortcut fails", copyThenStart, std::nullopt, &Recorder::failLink,
       ExitCode::ShortcutFailed, {"copy c:\\timoran\\", "link c:\\timoran\\timoran.exe"}},
      {"start fails", copyThenStart, std::nullopt, &Recorder::failStart, ExitCode::StartFailed,
       {"copy c:\\timoran\\", "link c:\\timoran\\timoran.exe", "start c:\\t\\task.exe"}},
      {"no script", std::nullopt, std::nullopt, nullptr, ExitCode::NoScript, {}},
      {"a script that opens no page", std::string("just text\r\n"), std::nullopt, nullptr,
       ExitCode::NoScript, {}},
      {"an empty script", std::string(), std::nullopt, nullptr, ExitCode::Completed, {}},
      // A person would see the page stay and press Next once more.
      {"a stray line after a page", std::string(kOneStartBlock) + "stray\r\n", std::nullopt,
       nullptr, ExitCode::Completed, {"start c:\\t\\task.exe", "start c:\\t\\task.exe"}},
  };
  for (const Case& c : cases) {
    Recorder rec;
    // Given as the file and not as the resource, so that a read is the first recorded call in
    // every row, the one without a script included; the erase further down depends on it.
    rec.file = c.script;
    if (c.fail) rec.*(c.fail) = true;
    std::vector<std::string> log;
    wizard::Report report([&log](const std::string& line) { log.push_back(line); });
    wizard::FlowActions actions = rec.Actions();
    actions.destination = c.destination;
    actions.report = &report;
    script::InstallState st;
    EXPECT_EQ(wizard::RunUnattended(st, actions), c.want) << c.name;
    rec.calls.erase(rec.calls.begin());  // the script file's read
    EXPECT_EQ(rec.calls, c.wantCalls) << c.name;
    const bool failed = c.want != ExitCode::Completed;
    // Any result but Completed, NoScript included, must leave an "error " line last in the log,
    // and a completed run must not. The check for an empty log comes first because back() needs an
    // entry.
    EXPECT_EQ(!log.empty() && log.back().rfind("error ", 0) == 0, failed)
        << c.name << ": the log ends with " << (log.empty() ? "nothing" : log.back());
  }
}

TEST(RunUnattended, ReportsEachActionOnALine) {
  Recorder rec;
  rec.resource = std::string(kCopyThenStart);
  // A file in a subfolder and one of zero bytes: both must get a line of their own.
  rec.wrote = {{"a.txt", 12}, {"bin\\b.dll", 0}};
  std::vector<std::string> log;
  wizard::Report report([&log](const std::string& line) { log.push_back(line); });
  wizard::FlowActions actions = rec.Actions();
  actions.report = &report;
  actions.destination = "e:\\Папка";
  script::InstallState st;
  // Begin and End frame the run from outside; RunUnattended writes only what lies between them.
  report.Begin("setup.exe /S /D=e:\\Папка");
  EXPECT_EQ(wizard::RunUnattended(st, actions), wizard::ExitCode::Completed);
  report.End();
  const std::vector<std::string> want = {
      "begin setup.exe /S /D=e:\\Папка",
      "page destination: e:\\Папка",
      "file e:\\Папка\\a.txt: 12 bytes",
      "file e:\\Папка\\bin\\b.dll: 0 bytes",
      "shortcut d:\\desk\\timoran.lnk -> e:\\Папка\\timoran.exe",
      "page start: c:\\t\\task.exe",
      "started c:\\t\\task.exe: exit code 3",
      "page closing",
      "end: exit code 0",
  };
  EXPECT_EQ(log, want);
}

// Folders and the start program take %NAME% from the environment; a start
// program under the script's folder follows the folder chosen instead.
TEST(RunUnattended, ExpandsVariablesAndMovesTheStartProgram) {
  // The first program lies under the copy page's folder and the second does not. With e:\apps\x
  // chosen, bin\app.exe is kept and put behind the new folder, giving e:\apps\x\bin\app.exe, while
  // notepad.exe stays where it is.
  const std::string script =
      "<cf>\r\n!dst\r\n%LOCALAPPDATA%\\Programs\\App\\\r\n!files\r\na.txt\r\n<end>\r\n"
      "<start>\r\n!start\r\ny|%LOCALAPPDATA%\\Programs\\App\\bin\\app.exe\r\n<end>\r\n"
      "<start>\r\n!start\r\ny|%WINDIR%\\notepad.exe\r\n<end>\r\n";
  struct Case {
    const char* name;
    std::optional<std::string> destination;
    std::vector<std::string> wantCalls;
  } cases[] = {
      {"the script's folder",
       std::nullopt,
       {"copy c:\\users\\u\\local\\Programs\\App\\",
        "start c:\\users\\u\\local\\Programs\\App\\bin\\app.exe",
        "start c:\\windows\\notepad.exe"}},
      {"another folder",
       std::string("e:\\apps\\x"),
       {"copy e:\\apps\\x", "start e:\\apps\\x\\bin\\app.exe", "start c:\\windows\\notepad.exe"}},
      {"another folder by a variable",
       std::string("%windir%\\x\\"),
       {"copy c:\\windows\\x\\", "start c:\\windows\\x\\bin\\app.exe",
        "start c:\\windows\\notepad.exe"}},
  };
  for (const Case& c : cases) {
    Recorder rec;
    rec.resource = script;
    wizard::FlowActions actions = rec.Actions();
    actions.destination = c.destination;
    // The lookup receives a name without its percent signs and returns nullopt for one it does not
    // know, so the test does not depend on the machine's real environment.
    actions.expand = [](const std::string& text) {
      return script::ExpandVariables(text,
                                     [](const std::string& name) -> std::optional<std::string> {
                                       if (name == "LOCALAPPDATA")
                                         return std::string("c:\\users\\u\\local");
                                       // This lookup compares names exactly, so both spellings are
                                       // listed: the script writes %WINDIR% and the last row's
                                       // destination %windir%.
                                       if (name == "WINDIR" || name == "windir")
                                         return std::string("c:\\windows");
                                       return std::nullopt;
                                     });
    };
    script::InstallState st;
    EXPECT_EQ(wizard::RunUnattended(st, actions), wizard::ExitCode::Completed) << c.name;
    EXPECT_EQ(rec.calls, c.wantCalls) << c.name;
  }
}

// The folder field shows the folder expanded, so the user sees where the
// files go.
TEST(LoadScript, ShowsTheFolderExpanded) {
  Recorder rec;
  rec.resource = std::string("<cf>\r\n!dst\r\n%LOCALAPPDATA%\\App\\\r\n<end>\r\n");
  wizard::FlowActions actions = rec.Actions();
  actions.expand = [](const std::string& text) {
    return script::ExpandVariables(text, [](const std::string& name) -> std::optional<std::string> {
      if (name == "LOCALAPPDATA") return std::string("c:\\l");
      return std::nullopt;
    });
  };
  FakeWindow w;
  script::InstallState st;
  EXPECT_EQ(wizard::LoadScript(st, w, actions), kDestination);
  EXPECT_EQ(w.Folder(), "c:\\l\\App\\");
}

}  // namespace

namespace {

// The uninstaller's page: its text, its Next removing and telling the
// report, the closing text in its place; without a record, no page.
class StandInUninstall : public wizard::UninstallPage {
 public:
  explicit StandInUninstall(std::string text, bool fails = false)
      : text_(std::move(text)), fails_(fails) {}
  // An empty text means that there is no record, and then no page is opened and Remove is not
  // called.
  std::string Text() override { return text_; }
  std::string Remove(wizard::Report& report) override {
    ++removals;
    report.Note("removed c:\\p\\a.txt");
    // A failure goes to the report and not out as an exception, so the closing text is returned
    // either way; that is why the window's run reaches the closing page even when a file stays.
    if (fails_)
      report.Failed(wizard::ExitCode::CopyFailed, "c:\\p\\b.txt");
    else
      report.Finished();
    return "removed";
  }
  int removals = 0;

 private:
  std::string text_;
  bool fails_;
};

TEST(Uninstall, ThePageRemovesOnceAndEndsWithTheRightCode) {
  using wizard::ExitCode;
  struct Case {
    const char* name;
    std::string text;
    bool fails;
    ExitCode want;
    int wantRemovals;
  };
  const Case cases[] = {
      {"removed", "from c:\\p", false, ExitCode::Completed, 1},
      {"a file stays", "from c:\\p", true, ExitCode::CopyFailed, 1},
      {"no record", "", false, ExitCode::NoScript, 0},
  };
  for (const Case& c : cases) {
    StandInUninstall page(c.text, c.fails);
    std::vector<std::string> log;
    wizard::Report report([&log](const std::string& line) { log.push_back(line); });
    // Only the page and the report are set; the run has no script, copy or link actions to call
    // on.
    wizard::FlowActions actions;
    actions.uninstall = &page;
    actions.report = &report;
    script::InstallState st;
    EXPECT_EQ(wizard::RunUnattended(st, actions), c.want) << c.name;
    EXPECT_EQ(page.removals, c.wantRemovals) << c.name;

    // The same through a window: the page, then the closing text with
    // Next gone and Cancel become Close; a second Next does nothing.
    StandInUninstall shown(c.text, c.fails);
    FakeWindow w;
    // Has no report, yet Remove takes one by reference, so PerformPage must be able to supply one
    // itself.
    wizard::FlowActions windowed;
    windowed.uninstall = &shown;
    script::InstallState st2;
    const bool hasPage = wizard::LoadScript(st2, w, windowed).has_value();
    EXPECT_EQ(hasPage, !c.text.empty()) << c.name;
    EXPECT_EQ(w.message, c.text.empty() ? wizard::kNoRecordText : c.text) << c.name;
    // Without a record the window shows just the text for it, and there is no page to perform.
    if (!hasPage) continue;
    EXPECT_EQ(wizard::PerformPage(st2, w, windowed), script::PageKind::Closing) << c.name;
    EXPECT_EQ(w.message, "removed") << c.name;
    EXPECT_FALSE(w.next) << c.name;
    EXPECT_EQ(w.cancelCaption, wizard::kCloseCaption) << c.name;
    EXPECT_FALSE(wizard::PerformPage(st2, w, windowed).has_value()) << c.name;
    // Two presses but one removal: the second found no open page and returned nothing.
    EXPECT_EQ(shown.removals, 1) << c.name;
  }
}

}  // namespace
