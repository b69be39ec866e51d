#include "pe_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "io.h"

namespace {

using pe::ResKey;
using pe::Resource;

std::vector<uint8_t> Stub() { return tools::ReadAll(PACK_TEST_STUB); }

uint32_t Get32(const std::vector<uint8_t>& b, size_t o) {
  return b[o] | b[o + 1] << 8 | b[o + 2] << 16 | uint32_t(b[o + 3]) << 24;
}

Resource Store(const std::string& name, std::string bytes) {
  Resource r;
  r.type = ResKey::Name("RT_RCDATA");
  r.name = ResKey::Name(name);
  r.lang = 1049;
  r.data.assign(bytes.begin(), bytes.end());
  return r;
}

std::string Describe(const Resource& r) {
  return r.type.Text() + "/" + r.name.Text() + "/" + std::to_string(r.lang) + " (" +
         std::to_string(r.data.size()) + " bytes)";
}

TEST(PeImage, ReadsTheStubsOwnResources) {
  pe::Image stub(Stub());
  std::vector<std::string> have;
  for (const Resource& r : stub.resources()) have.push_back(r.type.Text() + "/" + r.name.Text());
  const std::vector<std::string> want = {"#3/#1", "#10/ADM", "#14/MAINICON", "#24/#1"};
  EXPECT_EQ(have, want);
}

TEST(PeImage, WritesWhatItIsGivenInWindowsOrder) {
  pe::Image stub(Stub());
  std::vector<Resource> given = stub.resources();
  // Given out of order; "IB_UDF2_SQL" sorts before "IB_UDF_DLL" ('2' < '_')
  // and a name before every longer name it begins.
  for (const char* name : {"RULES", "IB_UDF_DLL", "IB_UDF2_SQL", "AB", "A", "EMPTY"})
    given.push_back(Store(name, std::string(name) + " payload"));
  given.back().data.clear();

  std::vector<uint8_t> out = stub.WithResources(given);
  pe::Image back(out);

  std::vector<std::string> haveNames;
  for (const Resource& r : back.resources()) haveNames.push_back(r.name.Text());
  const std::vector<std::string> wantNames = {"A", "AB", "EMPTY", "IB_UDF2_SQL", "IB_UDF_DLL",
                                              "RULES", "#1", "ADM", "MAINICON", "#1"};
  EXPECT_EQ(haveNames, wantNames);
  ASSERT_EQ(back.resources().size(), given.size());
  for (const Resource& want : given) {
    auto same = [&](const Resource& r) {
      return r.type == want.type && r.name == want.name && r.lang == want.lang &&
             r.data == want.data;
    };
    EXPECT_TRUE(std::any_of(back.resources().begin(), back.resources().end(), same))
        << "missing " << Describe(want);
  }
}

TEST(PeImage, HeadersStayConsistent) {
  pe::Image stub(Stub());
  std::vector<Resource> given = stub.resources();
  given.push_back(Store("BIG", std::string(300000, 'x')));
  std::vector<uint8_t> out = stub.WithResources(given);

  const uint32_t peOff = Get32(out, 0x3C);
  const uint32_t opt = peOff + 24;
  const uint32_t sectionAlign = Get32(out, opt + 32);
  const uint32_t nSections = out[peOff + 6] | out[peOff + 7] << 8;
  const uint32_t table = opt + (out[peOff + 20] | out[peOff + 21] << 8);
  uint32_t imageEnd = 0, fileEnd = 0;
  for (uint32_t i = 0; i < nSections; ++i) {
    uint32_t h = table + 40 * i;
    uint32_t vsize = Get32(out, h + 8), va = Get32(out, h + 12);
    uint32_t raw = Get32(out, h + 16), ptr = Get32(out, h + 20);
    EXPECT_GE(va, imageEnd) << "section " << i << " overlaps the one before";
    imageEnd = (va + std::max(vsize, raw) + sectionAlign - 1) / sectionAlign * sectionAlign;
    fileEnd = std::max(fileEnd, ptr + raw);
  }
  EXPECT_EQ(Get32(out, opt + 56), imageEnd) << "SizeOfImage";
  EXPECT_EQ(fileEnd, out.size()) << "nothing may follow the last section";
  EXPECT_EQ(Get32(out, opt + 64), pe::Checksum(out, opt + 64)) << "checksum";
}

TEST(PeImage, RewritingIsDeterministicAndIdempotent) {
  pe::Image stub(Stub());
  std::vector<Resource> given = stub.resources();
  given.push_back(Store("RULES", "<cf>\r\n<end>\r\n"));
  std::vector<uint8_t> once = stub.WithResources(given);
  EXPECT_EQ(once, stub.WithResources(given));
  EXPECT_EQ(once, pe::Image(once).WithResources(given));
}

TEST(PeImage, RefusesWhatIsNoImage) {
  std::vector<uint8_t> stub = Stub();
  std::vector<uint8_t> badSignature = stub;
  badSignature[Get32(stub, 0x3C)] = 'X';
  std::vector<uint8_t> badResources = stub;
  // Points the resource directory far outside every section.
  const uint32_t dirs = Get32(stub, 0x3C) + 24 + 96;
  badResources[dirs + 16 + 3] = 0x70;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"MZ alone", {'M', 'Z'}},
      {"cut after the headers", std::vector<uint8_t>(stub.begin(), stub.begin() + 0x200)},
      {"no PE signature", badSignature},
      {"resources outside the image", badResources},
  };
  for (const Case& c : cases) EXPECT_THROW(pe::Image{c.bytes}, pe::PeError) << c.name;
}

TEST(PeImage, RefusesTwoResourcesUnderOneKey) {
  pe::Image stub(Stub());
  std::vector<Resource> given = {Store("A", "one"), Store("A", "two")};
  EXPECT_THROW(stub.WithResources(given), pe::PeError);
}

TEST(ResKey, OrderIsTheLoaders) {
  struct Case {
    ResKey a, b;
    bool less;
  } cases[] = {
      {ResKey::Name("ZZZ"), ResKey::Id(1), true},  // names before numbers
      {ResKey::Id(3), ResKey::Id(14), true},
      {ResKey::Name("AB"), ResKey::Name("ABC"), true},
      {ResKey::Name("ABC"), ResKey::Name("AB"), false},
      {ResKey::Name("A_"), ResKey::Name("AZ"), false},  // upper case: '_' after letters
      {ResKey::Name("X2"), ResKey::Name("X_"), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.a < c.b, c.less) << c.a.Text() << " < " << c.b.Text();
}

}  // namespace
