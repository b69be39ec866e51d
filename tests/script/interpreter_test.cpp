#include <gtest/gtest.h>

#include "script/interpreter.h"

namespace script {
namespace {

TEST(Interpreter, Placeholder) {
  InstallState st;
  st.RuleText = "<cf>\r\n<end>\r\n";
  EXPECT_EQ(ReadRule(st).page, PageKind::Destination);
}

}  // namespace
}  // namespace script
