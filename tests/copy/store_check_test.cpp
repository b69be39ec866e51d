// One store, one reading: which stores every reader reads alike, and the
// first fault of one that two readers could read differently.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "copy/store_check.h"

namespace {

using Kind = copy::StoreFault::Kind;

// A leaf as a reader lists it: its name ("#5" for a number), its language.
struct Leaf {
  std::string name;
  // A leaf written as {"A"} has language 1049. A name found only under 1033 is a fault in itself,
  // of Kind::Language.
  uint16_t language = 1049;
};

// Told as a reader tells them: each name once where it changes, then its
// languages.
copy::StoreFault Check(const std::vector<Leaf>& leaves,
                       const std::vector<std::string>& types = {"RT_RCDATA"}) {
  copy::StoreCheck check;
  for (const std::string& t : types) check.Type(t);
  // A name is told once for a run of equal leaves: {A, 1033}, {A, 1049} gives one Name and two
  // Language calls. The pointer goes into leaves, which outlives the loop.
  const std::string* last = nullptr;
  for (const Leaf& l : leaves) {
    if (!last || *last != l.name) {
      // "#5" is told as Number(5), without the sign.
      if (l.name[0] == '#')
        check.Number(static_cast<uint32_t>(std::stoul(l.name.substr(1))));
      else
        check.Name(l.name);
    }
    last = &l.name;
    check.Language(l.language);
  }
  // The last name has no successor to close it, so a fault such as {"Z", 1033} at the end can only
  // be settled here.
  return check.Finish();
}

TEST(StoreCheck, EachWayTwoReadersCouldDisagree) {
  struct Case {
    const char* what;
    std::vector<Leaf> leaves;
    Kind kind;
    std::string name, other;
    std::vector<std::string> types = {"RT_RCDATA"};
  };
  // Order matters: "A" then "a" is TwoCases, but "a" first is already a Case fault, and the first
  // fault stands. A foreign language is judged only once its name is complete, so {A, 1033}
  // followed by {A, 1049} is TwoLanguages and not Language.
  const Case cases[] = {
      {"an empty store", {}, Kind::None, "", ""},
      {"what the packager writes", {{"RULES"}, {"DIGESTS"}, {"A"}, {"ДАННЫЕ"}}, Kind::None, "", ""},
      {"letters without case", {{"中文"}, {"_1"}}, Kind::None, "", ""},
      {"no store at all", {}, Kind::None, "", "", {}},
      {"one name in two languages", {{"A", 1033}, {"A"}}, Kind::TwoLanguages, "A", ""},
      {"the script in two languages", {{"RULES"}, {"RULES", 1033}}, Kind::TwoLanguages, "RULES", ""},
      {"a name in two directories", {{"A"}, {"A", 1033}}, Kind::TwoLanguages, "A", ""},
      {"a name in two cases", {{"A"}, {"a"}}, Kind::TwoCases, "A", "a"},
      {"a lower-case name first", {{"a"}, {"A"}}, Kind::Case, "a", ""},
      {"a Cyrillic name in two cases", {{"ФАЙЛ"}, {"Файл"}}, Kind::TwoCases, "ФАЙЛ", "Файл"},
      {"a lower-case name alone", {{"readme"}}, Kind::Case, "readme", ""},
      {"a name in another language alone", {{"A"}, {"B", 1033}}, Kind::Language, "B", ""},
      {"the last name in another language", {{"A"}, {"Z", 1033}}, Kind::Language, "Z", ""},
      {"a resource under a number", {{"A"}, {"#5"}}, Kind::Numeric, "#5", ""},
      {"the type in another case", {{"A"}}, Kind::TypeCase, "rt_rcdata", "", {"RT_RCDATA", "rt_rcdata"}},
  };
  for (const Case& c : cases) {
    const copy::StoreFault f = Check(c.leaves, c.types);
    EXPECT_EQ(f.kind, c.kind) << c.what;
    EXPECT_EQ(f.name, c.name) << c.what;
    EXPECT_EQ(f.otherName, c.other) << c.what;
  }
}

TEST(StoreCheck, TellsWhatItFound) {
  auto f = Check({{"A"}, {"A", 1033}});
  EXPECT_EQ(f.language, 1033);  // ascending, whichever came first
  EXPECT_EQ(f.otherLanguage, 1049);
  f = Check({{"#7"}});
  EXPECT_EQ(f.id, 7u);
  f = Check({{"X"}}, {"RT_RCDATA", "Rt_RcData"});
  // The fault keeps the spelling of the type as it was told, not a normalised one.
  EXPECT_EQ(f.name, "Rt_RcData");
  // The installer's words name the resource.
  EXPECT_EQ(copy::StoreFaultText(Check({{"A", 1033}, {"A"}})), "данные установщика неоднозначны: ресурс A");
  EXPECT_EQ(copy::StoreFaultText(Check({{"#5"}})), "данные установщика неоднозначны: ресурс #5");
  // A store without a fault gives an empty text.
  EXPECT_EQ(copy::StoreFaultText(Check({{"A"}})), "");
}

TEST(IsStoreType, AnyCase) {
  EXPECT_TRUE(copy::IsStoreType("RT_RCDATA"));
  EXPECT_TRUE(copy::IsStoreType("rt_rcdata"));
  // The whole name has to match; beginning with the type's name is not enough.
  EXPECT_FALSE(copy::IsStoreType("RT_RCDATA2"));
  EXPECT_FALSE(copy::IsStoreType("LZMA_BITMAP"));
}

}  // namespace
