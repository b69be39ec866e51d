// The table of digests as the packager writes it and the installer reads
// it: lines with and without a date, and the dates themselves.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "copy/digest.h"

namespace {

using copy::Digest;
using Table = std::map<std::string, Digest>;

std::string Shown(const std::optional<Table>& t) {
  if (!t) return "(no table)";
  std::string s;
  for (const auto& [name, d] : *t) {
    s += "[" + name + "] " + std::to_string(d.crc) + " " + std::to_string(d.size) + " " +
         (d.modified ? std::to_string(*d.modified) : "-") + "; ";
  }
  return s;
}

Digest D(uint32_t crc, uint64_t size, std::optional<int64_t> modified = std::nullopt) {
  Digest d;
  d.crc = crc;
  d.size = size;
  d.modified = modified;
  return d;
}

// A line's last field is a date only in the date's own form, and a size
// is digits alone: each line reads one way, whatever its name holds.
TEST(DigestTable, LinesWithAndWithoutDates) {
  struct Case {
    const char* name;
    const char* text;
    std::optional<Table> want;
  };
  const Case cases[] = {
      {"empty", "", Table{}},
      {"made before dates", "A 0000abcd 12\r\nB 00000001 0\r\n",
       Table{{"A", D(0xabcd, 12)}, {"B", D(1, 0)}}},
      {"with dates", "A 0000abcd 12 2009-02-13T23:31:30Z\r\n",
       Table{{"A", D(0xabcd, 12, 1234567890)}}},
      {"both kinds", "A 0000abcd 12 1970-01-01T00:00:00Z\r\nB 00000001 0\r\n",
       Table{{"A", D(0xabcd, 12, 0)}, {"B", D(1, 0)}}},
      {"a name with spaces, no date", "MY FILE deadbeef 12345678 999\r\n",
       Table{{"MY FILE deadbeef", D(0x12345678, 999)}}},
      {"a name with spaces and a date", "MY FILE deadbeef 7 2000-02-29T12:00:00Z\r\n",
       Table{{"MY FILE", D(0xdeadbeef, 7, 951825600)}}},
      {"a name like a date", "2009-02-13T23:31:30Z 0000abcd 12\r\n",
       Table{{"2009-02-13T23:31:30Z", D(0xabcd, 12)}}},
      {"before 1970", "A 00000000 1 1969-12-31T23:59:59Z\r\n", Table{{"A", D(0, 1, -1)}}},
      {"no such day", "A 00000000 1 2001-02-29T00:00:00Z\r\n", std::nullopt},
      {"no such hour", "A 00000000 1 2001-02-28T24:00:00Z\r\n", std::nullopt},
      {"local time", "A 00000000 1 2001-02-28T10:00:00\r\n", std::nullopt},
      {"a date and no size", "A 00000000 2001-02-28T10:00:00Z\r\n", std::nullopt},
      {"a date alone", "A 2001-02-28T10:00:00Z\r\n", std::nullopt},
      {"two dates", "A 00000000 1 2001-02-28T10:00:00Z 2001-02-28T10:00:00Z\r\n", std::nullopt},
      {"no line end", "A 00000000 1 2001-02-28T10:00:00Z", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto have = copy::ParseDigests(c.text);
    EXPECT_EQ(Shown(have), Shown(c.want)) << c.name;
  }
}

TEST(DigestTable, WhatIsWrittenReadsBack) {
  const Table tables[] = {
      {},
      {{"A", D(0xabcd, 12)}, {"B C", D(0xffffffff, 1ull << 40)}},
      {{"A", D(0xabcd, 12, 1234567890)}, {"B C", D(1, 2)}, {"D", D(3, 4, -86400)}},
  };
  for (const Table& t : tables) {
    const std::string text = copy::FormatDigests(t);
    EXPECT_EQ(Shown(copy::ParseDigests(text)), Shown(t)) << text;
  }
}

// Dates outside the years a file date and four digits can hold are
// written as the nearest end of that range.
TEST(DigestTable, DatesInUtc) {
  struct Case {
    int64_t seconds;
    const char* text;
    int64_t back;  // what the text reads back as
  };
  const Case cases[] = {
      {0, "1970-01-01T00:00:00Z", 0},
      {1234567890, "2009-02-13T23:31:30Z", 1234567890},
      {951825600, "2000-02-29T12:00:00Z", 951825600},
      {-1, "1969-12-31T23:59:59Z", -1},
      {4102444799, "2099-12-31T23:59:59Z", 4102444799},
      {-11644473600, "1601-01-01T00:00:00Z", -11644473600},
      {-11644473601, "1601-01-01T00:00:00Z", -11644473600},
      {253402300799, "9999-12-31T23:59:59Z", 253402300799},
      {INT64_MAX, "9999-12-31T23:59:59Z", 253402300799},
      {INT64_MIN, "1601-01-01T00:00:00Z", -11644473600},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(copy::FormatUtcDate(c.seconds), c.text) << c.seconds;
    EXPECT_EQ(copy::ParseUtcDate(c.text), std::optional<int64_t>(c.back)) << c.text;
  }
  EXPECT_EQ(copy::ParseUtcDate("1600-12-31T23:59:59Z"), std::nullopt);
}

}  // namespace
