// The interpreter's page operations as the wizard's window sees them, and
// the copy's progress on its gauge.
#include "wizard/page_ops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_window.h"
#include "support/script_text.h"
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

}  // namespace
}  // namespace wizard
