// The payload store reads this test program's own resources (fixtures.rc):
// only the type name "RT_RCDATA" counts, never the numeric type 10.
#include <gtest/gtest.h>

#include <string>

#include "copy/copy_texts.h"
#include "copy/payload_store.h"

namespace {

std::string Bytes(const copy::Payload& p) {
  return std::string(reinterpret_cast<const char*>(p.data), p.size);
}

TEST(FindPayload, OnlyTheStringTypeCounts) {
  struct Case {
    const char* name;
    bool wantFound;
    std::string wantBytes;
  };
  const Case cases[] = {
      {"TWIN", true, "by name"},  // the numeric twin holds "by number"
      {"NUMERIC_ONLY", false, ""},
      {"EMPTY_PAYLOAD", true, ""},
      {"NO_SUCH_PAYLOAD", false, ""},
  };
  for (const Case& c : cases) {
    auto p = copy::FindPayload(c.name);
    ASSERT_EQ(p.has_value(), c.wantFound) << c.name;
    if (p) {
      EXPECT_EQ(Bytes(*p), c.wantBytes) << c.name;
    }
  }
}

TEST(FindPayload, GivesTheWholeFileAndTheSameBytesEveryTime) {
  auto first = copy::FindPayload("RAW_PAYLOAD");
  auto second = copy::FindPayload("RAW_PAYLOAD");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->size, 300000u);
  EXPECT_EQ(first->data, second->data);  // read-only, never copied or freed
}

TEST(FindPayload, ReadsOnlyThePackagersLanguage) {
  EXPECT_FALSE(copy::FindPayload("ENGLISH_ONLY").has_value());
}

// This program's own store holds ENGLISH_ONLY: the check finds it too.
TEST(OwnStoreFault, ReadsOurOwnExecutable) {
  const std::string fault = copy::OwnStoreFault();
  EXPECT_EQ(fault, std::string(copy::kStoreAmbiguous) + ": " + copy::kResource + " ENGLISH_ONLY");
}

}  // namespace
