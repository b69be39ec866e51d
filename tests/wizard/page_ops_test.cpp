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
TEST(MakeRule, PageOperationsInOrder) {
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> wantLog;
  } cases[] = {
      {"destination page, shortcut offered and ticked",
       "<cf>\n!info\nhi\n!dst\nc:\\x\n!ico\ny|x.exe\n<end>\n",
       {"mess=hi", "panelSTA=0", "panelDST=1", "editDST=c:\\x", "checkSC=1",
        "checkSCEnabled=1"}},
      {"destination page, default no", "<cf>\n!ico\nn|x.exe\n<end>\n",
       {"mess=", "panelSTA=0", "panelDST=1", "editDST=", "checkSC=0", "checkSCEnabled=1"}},
      {"destination page without a shortcut target", "<cf>\n!ico\ny\n<end>\n",
       {"mess=", "panelSTA=0", "panelDST=1", "editDST=", "checkSC=0", "checkSCEnabled=0"}},
      {"start page", "<start>\n!info\nrun\n!start\ny|p.exe\n<end>\n",
       {"mess=run", "panelSTA=1", "panelDST=0", "gauge=0", "checkSTA=1"}},
      {"start page without !start", "<start>\n<end>\n",
       {"mess=", "panelSTA=1", "panelDST=0", "gauge=0", "checkSTA=0"}},
      {"closing page", "",
       {std::string("mess=") + wizard::kClosingText, "panelDST=0", "panelSTA=0", "next=0",
        std::string("cancel=") + wizard::kCloseCaption, "focusCancel"}},
      {"no marker: no operation", "junk\n", {}},
  };
  for (const Case& c : cases) {
    InstallState st = Fresh(Crlf(c.script));
    testing_support::FakeWindow w;
    MakeRule(st, w);
    EXPECT_EQ(w.log, c.wantLog) << c.name;
  }
}

}  // namespace
}  // namespace wizard
