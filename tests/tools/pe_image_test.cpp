/*
 * Holds pe::Image to what it reads from, writes to and refuses in a PE file, starting from a real
 * stub program. The writing tests take the stub's resources, add some made by Store, build a new
 * image and check it by reading it back, by walking its raw headers or by comparing it with a
 * second build. The refusal tests go the other way: they break a good image in one place, through
 * Layout where the place must be looked up, and expect a PeError. The last test covers the key
 * order that the written resource tree follows.
 */
#include "pe_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "io.h"

namespace {

using pe::ResKey;
using pe::Resource;

// Reads the file anew at each call, so a test may damage its copy without touching another's.
std::vector<uint8_t> Stub() { return tools::ReadAll(PACK_TEST_STUB); }

// Little-endian and without a bounds check: o + 3 must lie inside b. The top byte is made unsigned
// before the shift, which could otherwise reach the sign bit of an int.
uint32_t Get32(const std::vector<uint8_t>& b, size_t o) {
  return b[o] | b[o + 1] << 8 | b[o + 2] << 16 | uint32_t(b[o + 3]) << 24;
}

// The type is the text "RT_RCDATA", not the number 10 under which the stub keeps ADM, so the two
// are different types. Type and language are the same for every resource made here; the name alone
// tells them apart.
Resource Store(const std::string& name, std::string bytes) {
  Resource r;
  r.type = ResKey::Name("RT_RCDATA");
  r.name = ResKey::Name(name);
  r.lang = 1049;
  r.data.assign(bytes.begin(), bytes.end());
  return r;
}

// For failure messages, as in "RT_RCDATA/A/1049 (9 bytes)".
std::string Describe(const Resource& r) {
  return r.type.Text() + "/" + r.name.Text() + "/" + std::to_string(r.lang) + " (" +
         std::to_string(r.data.size()) + " bytes)";
}

TEST(PeImage, ReadsTheStubsOwnResources) {
  pe::Image stub(Stub());
  std::vector<std::string> have;
  // Text() puts "#" before a number and gives a name as it is. The vectors are compared in order,
  // so this pins the reading order as well.
  for (const Resource& r : stub.resources()) have.push_back(r.type.Text() + "/" + r.name.Text());
  const std::vector<std::string> want = {"#3/#1", "#10/ADM", "#14/MAINICON", "#24/#1"};
  EXPECT_EQ(have, want);
}

TEST(PeImage, WritesWhatItIsGivenInWindowsOrder) {
  pe::Image stub(Stub());
  // WithResources takes the complete list, not additions, so the stub's own resources must be in
  // it to survive.
  std::vector<Resource> given = stub.resources();
  // Given out of order; "IB_UDF2_SQL" sorts before "IB_UDF_DLL" ('2' < '_')
  // and a name before every longer name it begins.
  for (const char* name : {"RULES", "IB_UDF_DLL", "IB_UDF2_SQL", "AB", "A", "EMPTY"})
    given.push_back(Store(name, std::string(name) + " payload"));
  // The last one pushed is EMPTY: a resource of no bytes must still come back as an entry.
  given.back().data.clear();

  std::vector<uint8_t> out = stub.WithResources(given);
  pe::Image back(out);

  std::vector<std::string> haveNames;
  for (const Resource& r : back.resources()) haveNames.push_back(r.name.Text());
  // Named types sort before numbered ones, so the six of type RT_RCDATA come first, and the stub's
  // own four follow in order of type number: 3, 10, 14, 24.
  const std::vector<std::string> wantNames = {"A", "AB", "EMPTY", "IB_UDF2_SQL", "IB_UDF_DLL",
                                              "RULES", "#1", "ADM", "MAINICON", "#1"};
  EXPECT_EQ(haveNames, wantNames);
  // With the counts equal and each given resource found below, nothing has been dropped and
  // nothing added.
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
  // Large enough to make the resource section grow by many pages, so the sizes in the headers must
  // change with it.
  given.push_back(Store("BIG", std::string(300000, 'x')));
  std::vector<uint8_t> out = stub.WithResources(given);

  const uint32_t peOff = Get32(out, 0x3C);
  // The signature takes 4 bytes and the file header 20, so the optional header starts 24 bytes
  // after the signature.
  const uint32_t opt = peOff + 24;
  const uint32_t sectionAlign = Get32(out, opt + 32);
  const uint32_t nSections = out[peOff + 6] | out[peOff + 7] << 8;
  // The section table follows the optional header, whose size is read from the file header rather
  // than assumed.
  const uint32_t table = opt + (out[peOff + 20] | out[peOff + 21] << 8);
  uint32_t imageEnd = 0, fileEnd = 0;
  for (uint32_t i = 0; i < nSections; ++i) {
    uint32_t h = table + 40 * i;
    uint32_t vsize = Get32(out, h + 8), va = Get32(out, h + 12);
    uint32_t raw = Get32(out, h + 16), ptr = Get32(out, h + 20);
    EXPECT_GE(va, imageEnd) << "section " << i << " overlaps the one before";
    // Rounds the section's end up to the alignment: with 0x1000, a section at 0x3000 of 0x1234
    // bytes ends at 0x4234 and the next may start at 0x5000. The larger size counts, since raw
    // data is padded in the file and zero-filled data takes room only in memory.
    imageEnd = (va + std::max(vsize, raw) + sectionAlign - 1) / sectionAlign * sectionAlign;
    fileEnd = std::max(fileEnd, ptr + raw);
  }
  EXPECT_EQ(Get32(out, opt + 56), imageEnd) << "SizeOfImage";
  EXPECT_EQ(fileEnd, out.size()) << "nothing may follow the last section";
  // The sum leaves out its own field, which is why the field's offset is passed along.
  EXPECT_EQ(Get32(out, opt + 64), pe::Checksum(out, opt + 64)) << "checksum";
}

TEST(PeImage, RewritingIsDeterministicAndIdempotent) {
  pe::Image stub(Stub());
  std::vector<Resource> given = stub.resources();
  given.push_back(Store("RULES", "<cf>\r\n<end>\r\n"));
  std::vector<uint8_t> once = stub.WithResources(given);
  // The second call also shows that the first left the stub as it was.
  EXPECT_EQ(once, stub.WithResources(given));
  // Rewriting an image that already holds these resources must replace its resource section; a
  // second one added behind it would make the file grow.
  EXPECT_EQ(once, pe::Image(once).WithResources(given));
}

// The image handed on in pieces, with resources whose bytes lie elsewhere
// and are asked for only as they are written, is the image made whole in
// memory; the size is told before the first byte, and a refusal then
// writes nothing.
TEST(PeImage, ResourcesWrittenFromElsewhereGiveTheSameImage) {
  pe::Image stub(Stub());
  std::vector<Resource> inMemory = stub.resources();
  inMemory.push_back(Store("RULES", "<cf>\r\n<end>\r\n"));
  inMemory.push_back(Store("ODD", std::string(300001, 'q')));
  inMemory.push_back(Store("EMPTY", ""));
  std::vector<Resource> external = inMemory;
  int asked = 0;
  for (Resource& r : external) {
    // The stub's own resources stay in memory, so one image mixes both kinds.
    if (r.type != ResKey::Name("RT_RCDATA")) continue;
    const std::vector<uint8_t> bytes = r.data;
    r.data.clear();
    r.externalSize = bytes.size();
    // The lambda holds its own copy of the bytes, as r.data is emptied and the local is gone when
    // the writer asks. It must give the same bytes at every call. ODD arrives as 73 pieces of 4096
    // and one of 993; EMPTY makes no call to put but still counts as asked.
    r.external = [bytes, &asked](const std::function<void(const uint8_t*, size_t)>& put) {
      ++asked;
      for (size_t at = 0; at < bytes.size(); at += 4096)
        put(bytes.data() + at, std::min<size_t>(4096, bytes.size() - at));
    };
  }
  const std::vector<uint8_t> want = stub.WithResources(inMemory);
  std::vector<uint8_t> have;
  size_t pieces = 0;
  uint64_t told = 0;
  const uint64_t size = stub.WriteWithResources(
      external,
      [&](const uint8_t* d, size_t n) {
        // told stays 0 until the size callback has run, so this catches a writer that hands on
        // bytes too early.
        EXPECT_GT(told, 0u) << "a byte before the size was told";
        have.insert(have.end(), d, d + n);
        ++pieces;
      },
      nullptr, [&](uint64_t total) { told = total; });
  EXPECT_TRUE(have == want) << "have " << have.size() << " bytes, want " << want.size();
  EXPECT_EQ(size, want.size());
  EXPECT_EQ(told, want.size());
  EXPECT_GT(pieces, 3u);
  // Checked before the refused write below, which uses the same resources and could raise the
  // count.
  EXPECT_EQ(asked, 6) << "each of three resources read twice: for the checksum, then written";

  bool wrote = false;
  // The callback's exception must pass through the writer to the caller before the sink is called
  // once.
  EXPECT_THROW(stub.WriteWithResources(
                   external, [&](const uint8_t*, size_t) { wrote = true; }, nullptr,
                   [](uint64_t) { throw pe::PeError("too large"); }),
               pe::PeError);
  EXPECT_FALSE(wrote) << "a refused image was written";
}

TEST(PeImage, RefusesWhatIsNoImage) {
  std::vector<uint8_t> stub = Stub();
  std::vector<uint8_t> badSignature = stub;
  badSignature[Get32(stub, 0x3C)] = 'X';
  std::vector<uint8_t> badResources = stub;
  // Points the resource directory far outside every section.
  const uint32_t dirs = Get32(stub, 0x3C) + 24 + 96;
  // Directory entries are 8 bytes and the resource one has index 2, hence 16. Byte 3 is the top
  // byte of its address, which becomes 0x70xxxxxx.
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

// Where the fields of an image lie, to craft broken ones from a good one.
struct Layout {
  // A reference, so the crafts change the caller's bytes. Every offset is worked out afresh from
  // the current bytes and without bounds checks; a craft must therefore look up what it needs
  // before it breaks the field that leads there.
  std::vector<uint8_t>& b;
  uint32_t pe() const { return Get32(b, 0x3C); }
  uint32_t opt() const { return pe() + 24; }
  uint32_t dirs() const { return opt() + 96; }  // PE32
  uint32_t sections() const { return opt() + (b[pe() + 20] | b[pe() + 21] << 8); }
  uint32_t nSections() const { return b[pe() + 6] | b[pe() + 7] << 8; }
  uint32_t section(uint32_t i) const { return sections() + 40 * i; }
  // The resource section's file offset of an RVA in it.
  uint32_t rsrcOffset(uint32_t rva) const {
    // Finds the section that covers the address and carries the distance over to the file: with a
    // section at 0x5000 whose data lies at 0x1E00, address 0x5010 gives 0x1E10.
    for (uint32_t i = 0; i < nSections(); ++i) {
      uint32_t h = section(i), va = Get32(b, h + 12);
      if (rva >= va && rva < va + std::max(Get32(b, h + 8), Get32(b, h + 16)))
        return Get32(b, h + 20) + (rva - va);
    }
    // Also the offset of the MZ header, so the result means something only for an address inside a
    // section.
    return 0;
  }
  uint32_t root() const { return rsrcOffset(Get32(b, dirs() + 16)); }
  void Put16(uint32_t o, uint32_t v) {
    b[o] = static_cast<uint8_t>(v);
    b[o + 1] = static_cast<uint8_t>(v >> 8);
  }
  void Put32(uint32_t o, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[o + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  // The offsets (from the root) of the first entry's directory at each level.
  uint32_t firstChild(uint32_t dirOff) const { return Get32(b, root() + dirOff + 16 + 4) & 0x7FFFFFFF; }
};

// One good image with thirty store resources, and every way the reader must
// refuse one broken from it, with the words it must say. Each would, read
// blindly, make list or build read outside the file, loop, or copy the
// same bytes many times over.
TEST(PeImage, RefusesEveryBrokenStructureSayingWhat) {
  std::vector<Resource> given = pe::Image(Stub()).resources();
  // Names differ throughout, while the fill letters start again at 'a' with the 27th. As a named
  // type, RT_RCDATA becomes the root's first entry, which is what firstChild(0) relies on below.
  for (int i = 0; i < 30; ++i) given.push_back(Store("PAYLOAD" + std::to_string(i), std::string(100, 'a' + i % 26)));
  const std::vector<uint8_t> good = pe::Image(Stub()).WithResources(given);
  // Without this, a fault in the good image itself could pass for the refusals below.
  ASSERT_NO_THROW(pe::Image{good});

  struct Case {
    const char* name;
    std::function<void(Layout&)> craft;
    const char* want;
  };
  const Case cases[] = {
      {"empty file", [](Layout& l) { l.b.clear(); }, "no MZ header"},
      {"no MZ", [](Layout& l) { l.b[0] = 'X'; }, "no MZ header"},
      {"PE header past the end", [](Layout& l) { l.Put32(0x3C, 0x7FFFFFF0); }, "no PE signature"},
      {"no PE signature", [](Layout& l) { l.b[l.pe()] = 'X'; }, "no PE signature"},
      {"97 sections", [](Layout& l) { l.Put16(l.pe() + 6, 97); }, "more than 96 sections"},
      {"optional header past the end", [](Layout& l) { l.Put16(l.pe() + 20, 0xFFFF); }, "optional header cut short"},
      {"unknown magic", [](Layout& l) { l.Put16(l.opt(), 0x999); }, "unknown optional header magic"},
      {"optional header too small", [](Layout& l) { l.Put16(l.pe() + 20, 64); }, "optional header too small"},
      {"file alignment no power of two", [](Layout& l) { l.Put32(l.opt() + 36, 0x300); }, "file alignment"},
      {"file alignment zero", [](Layout& l) { l.Put32(l.opt() + 36, 0); }, "file alignment"},
      {"section alignment below the file's", [](Layout& l) { l.Put32(l.opt() + 32, 0x100); }, "section alignment"},
      {"section alignment past 2 MB", [](Layout& l) { l.Put32(l.opt() + 32, 0x80000000); }, "section alignment"},
      {"no resource directory entry", [](Layout& l) { l.Put32(l.opt() + 92, 2); }, "no resource directory entry"},
      {"section table past the end", [](Layout& l) { l.b.resize(l.section(l.nSections() - 1) + 20); }, "section table cut short"},
      {"headers' size past the end (the 32-bit wrap)", [](Layout& l) { l.Put32(l.opt() + 60, 0xFFFFFFF0); }, "headers' size"},
      {"headers' size inside the section table", [](Layout& l) { l.Put32(l.opt() + 60, 0x40); }, "headers' size"},
      {"section data past the end", [](Layout& l) { l.Put32(l.section(0) + 16, 0x7FFFFFFF); }, "section data cut short"},
      {"sections out of order", [](Layout& l) { l.Put32(l.section(1) + 12, 0); }, "sections overlap or out of order"},
      {"a section past 4 GB", [](Layout& l) {
         // The last section already has the highest address, so moving it up keeps the order
         // intact. 0xFFFFF000 + 0x10000 is 0x10000F000, which in 32 bits would wrap to 0xF000 and
         // look harmless.
         uint32_t last = l.section(l.nSections() - 1);
         l.Put32(last + 12, 0xFFFFF000);
         l.Put32(last + 8, 0x10000);
       }, "a section past 4 GB"},
      {"resource directory outside every section", [](Layout& l) { l.Put32(l.dirs() + 16, 0x7F000000); },
       "address outside every section"},
      {"root directory claims 131070 entries", [](Layout& l) {
         // The counts of named and numbered entries are separate 16-bit fields: 65535 twice makes
         // 131070, and at 8 bytes an entry over a million bytes.
         l.Put16(l.root() + 12, 0xFFFF);
         l.Put16(l.root() + 14, 0xFFFF);
       }, "resource directory outside the file"},
      {"a directory loops back to the root", [](Layout& l) {
         uint32_t type = l.firstChild(0);
         // The high bit marks a subdirectory and the remaining bits are its offset from the root;
         // offset 0 is the root itself.
         l.Put32(l.root() + type + 16 + 4, 0x80000000u);
       }, "a resource directory reached twice"},
      {"every language entry at one data entry", [](Layout& l) {
         // The type RT_RCDATA: its names' language directories all point
         // at the data entry of the first.
         uint32_t type = l.firstChild(0);
         // The count of named entries is the whole count here, since every resource of this type
         // has a name.
         uint32_t names = (l.b[l.root() + type + 12] | l.b[l.root() + type + 13] << 8) + 0u;
         uint32_t shared = 0;
         for (uint32_t i = 0; i < names; ++i) {
           uint32_t lang = Get32(l.b, l.root() + type + 16 + 8 * i + 4) & 0x7FFFFFFF;
           uint32_t entry = l.root() + lang + 16 + 4;
           // The first entry is written back unchanged; each later one loses its own data entry
           // for the first one's.
           if (i == 0) shared = Get32(l.b, entry);
           l.Put32(entry, shared);
         }
       }, "a resource data entry reached twice"},
      {"a name of 5000 characters", [](Layout& l) {
         uint32_t name = Get32(l.b, l.root() + 16) & 0x7FFFFFFF;
         // A resource name starts with its length in 16 bits. Only that is changed, not the
         // characters after it.
         l.Put16(l.root() + name, 5000);
       }, "longer than 1024 characters"},
      {"a name past the end", [](Layout& l) { l.Put32(l.root() + 16, 0xFFFFFF00u); }, "resource name outside the file"},
      {"data entries that share their bytes beyond the file's size", [](Layout& l) {
         // Every payload's data entry covers the whole resource section.
         uint32_t type = l.firstChild(0);
         uint32_t names = l.b[l.root() + type + 12] | l.b[l.root() + type + 13] << 8;
         uint32_t rsrcRva = Get32(l.b, l.dirs() + 16);
         uint32_t rsrcSize = 0;
         for (uint32_t i = 0; i < l.nSections(); ++i)
           if (Get32(l.b, l.section(i) + 12) == rsrcRva) rsrcSize = Get32(l.b, l.section(i) + 16);
         for (uint32_t i = 0; i < names; ++i) {
           uint32_t lang = Get32(l.b, l.root() + type + 16 + 8 * i + 4) & 0x7FFFFFFF;
           uint32_t entry = l.root() + Get32(l.b, l.root() + lang + 16 + 4);
           // A data entry holds the address first and the size after it.
           l.Put32(entry, rsrcRva);
           l.Put32(entry + 4, rsrcSize);
         }
         // Thirty times the section is more than the file: shown by the sizes.
         ASSERT_GT(uint64_t(names) * rsrcSize, l.b.size());
       }, "resource data larger than the file"},
      {"data above the language level", [](Layout& l) {
         uint32_t type = l.firstChild(0);
         // Follows the first type and first name down to the language entry and copies its value
         // into the root's first entry. That value has no high bit, so the root now leads straight
         // to data.
         l.Put32(l.root() + 16 + 4, Get32(l.b, l.root() + (Get32(l.b, l.root() + type + 16 + 4) & 0x7FFFFFFF) + 16 + 4));
       }, "resource data above the language level"},
      {"a tree four levels deep", [](Layout& l) {
         uint32_t type = l.firstChild(0);
         uint32_t lang = Get32(l.b, l.root() + type + 16 + 4) & 0x7FFFFFFF;
         // The second name's language directory. The first name's is read earlier, so this one is
         // met there for the first time, as a fourth level, and not as a directory reached twice.
         uint32_t other = Get32(l.b, l.root() + type + 16 + 8 + 4) & 0x7FFFFFFF;
         l.Put32(l.root() + lang + 16 + 4, 0x80000000u | other);
       }, "resource tree deeper than three levels"},
  };
  for (const Case& c : cases) {
    // Each case breaks a fresh copy, so no damage carries over to the next.
    std::vector<uint8_t> bytes = good;
    Layout l{bytes};
    c.craft(l);
    try {
      pe::Image image(bytes);
      ADD_FAILURE() << c.name << ": read without a complaint";
    } catch (const pe::PeError& e) {
      const std::string what = e.what();
      // rfind with position 0 looks only at the start, so this asks whether the message begins
      // with these words.
      EXPECT_EQ(what.rfind("not a usable PE image: ", 0), 0u) << c.name << ": " << what;
      EXPECT_NE(what.find(c.want), std::string::npos) << c.name << ": have '" << what << "'";
      // Set SHOW_PE_REFUSALS in the environment to have every case's message printed.
      if (std::getenv("SHOW_PE_REFUSALS")) std::printf("%-60s %s\n", c.name, what.c_str());
    }
  }
}

TEST(PeImage, RefusesTwoResourcesUnderOneKey) {
  pe::Image stub(Stub());
  // The two share type, name and language and differ only in their bytes, which are no part of the
  // key.
  std::vector<Resource> given = {Store("A", "one"), Store("A", "two")};
  EXPECT_THROW(stub.WithResources(given), pe::PeError);
}

TEST(ResKey, OrderIsTheLoaders) {
  // Numbers compare by value, so 3 comes before 14, though as text it would not. Names compare by
  // character code: '2' is 0x32, 'Z' 0x5A and '_' 0x5F; lower-case letters would put '_' first.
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
