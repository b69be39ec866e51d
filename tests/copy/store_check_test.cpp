// One store, one reading: which stores every reader reads alike, and the
// first fault of one that two readers could read differently.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "copy/store_check.h"

namespace {

using copy::StoreEntry;
using Kind = copy::StoreFault::Kind;

StoreEntry Named(const std::string& name, uint16_t language = 1049,
                 const std::string& type = "RT_RCDATA") {
  return StoreEntry{type, false, 0, name, language};
}

StoreEntry Numbered(uint32_t id) { return StoreEntry{"RT_RCDATA", true, id, {}, 1049}; }

TEST(FindStoreFault, EachWayTwoReadersCouldDisagree) {
  struct Case {
    const char* what;
    std::vector<StoreEntry> entries;
    Kind kind;
    std::string name, other;
  };
  const Case cases[] = {
      {"an empty store", {}, Kind::None, "", ""},
      {"what the packager writes",
       {Named("RULES"), Named("DIGESTS"), Named("A"), Named("ДАННЫЕ")},
       Kind::None,
       "",
       ""},
      {"letters without case", {Named("中文"), Named("_1")}, Kind::None, "", ""},
      {"a name in two languages",
       {Named("A"), Named("B"), Named("A", 1033)},
       Kind::TwoLanguages,
       "A",
       ""},
      {"the script in two languages",
       {Named("RULES", 1033), Named("RULES")},
       Kind::TwoLanguages,
       "RULES",
       ""},
      {"a name in two cases", {Named("A"), Named("a")}, Kind::TwoCases, "A", "a"},
      {"a Cyrillic name in two cases",
       {Named("ФАЙЛ"), Named("Файл")},
       Kind::TwoCases,
       "ФАЙЛ",
       "Файл"},
      {"a lower-case name alone", {Named("readme")}, Kind::Case, "readme", ""},
      {"a name in another language alone", {Named("A"), Named("B", 1033)}, Kind::Language, "B", ""},
      {"a resource under a number", {Named("A"), Numbered(5)}, Kind::Numeric, "", ""},
      {"the type in another case",
       {Named("A"), Named("B", 1049, "rt_rcdata")},
       Kind::TypeCase,
       "",
       ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> types;
    for (const StoreEntry& e : c.entries)
      if (types.empty() || types.back() != e.type) types.push_back(e.type);
    const copy::StoreFault f = copy::FindStoreFault(types, c.entries);
    EXPECT_EQ(f.kind, c.kind) << c.what;
    EXPECT_EQ(f.name, c.name) << c.what;
    EXPECT_EQ(f.otherName, c.other) << c.what;
  }
}

TEST(FindStoreFault, TellsWhatItFound) {
  const std::vector<std::string> store{"RT_RCDATA"};
  auto f = copy::FindStoreFault(store, {Named("A"), Named("A", 1033)});
  EXPECT_EQ(f.language, 1033);  // whichever comes first
  EXPECT_EQ(f.otherLanguage, 1049);
  f = copy::FindStoreFault(store, {Numbered(7)});
  EXPECT_EQ(f.id, 7u);
  // A type in another case, also when nothing is found in it.
  f = copy::FindStoreFault({"RT_RCDATA", "Rt_RcData"}, {Named("X")});
  EXPECT_EQ(f.kind, Kind::TypeCase);
  EXPECT_EQ(f.type, "Rt_RcData");
  // The installer's words carry the name and the languages.
  const std::string text =
      copy::StoreFaultText(copy::FindStoreFault(store, {Named("A", 1033), Named("A")}));
  EXPECT_NE(text.find("A"), std::string::npos) << text;
  EXPECT_NE(text.find("1033, 1049"), std::string::npos) << text;
  EXPECT_EQ(copy::StoreFaultText(copy::FindStoreFault(store, {Named("A")})), "");
}

TEST(IsStoreType, AnyCase) {
  EXPECT_TRUE(copy::IsStoreType("RT_RCDATA"));
  EXPECT_TRUE(copy::IsStoreType("rt_rcdata"));
  EXPECT_FALSE(copy::IsStoreType("RT_RCDATA2"));
  EXPECT_FALSE(copy::IsStoreType("LZMA_BITMAP"));
}

}  // namespace
