// The payloads' digests: CRC-32 (the polynomial of zip and of the best
// known installers) of each payload as it is stored, kept by the packager
// in one more store resource and checked by the copy engine while it
// copies. It is there to catch a download cut short or a flipped bit, what
// damages a file by accident; a deliberate change is the signature's to
// catch, and CRC-32 needs no library and costs next to nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace copy {

// The digests' own store resource.
inline constexpr char kDigestResource[] = "DIGESTS";

class Crc32 {
 public:
  void Update(const unsigned char* data, size_t size);
  uint32_t value() const { return ~state_; }

 private:
  uint32_t state_ = 0xFFFFFFFFu;
};

uint32_t Crc32Of(const unsigned char* data, size_t size);

struct Digest {
  uint32_t crc = 0;
  uint64_t size = 0;
  // The source file's last-write time, in seconds since 1970-01-01 UTC,
  // which the installed file gets; none in a table made before dates.
  std::optional<int64_t> modified;
};

// The resource's text: one line per payload, "NAME CRC SIZE" (CRC in eight
// hexadecimal digits) and, where the payload has a date, " DATE" in the
// form 2026-12-16T17:46:17Z (UTC, years 1601 to 9999); CR LF after each,
// names as the store has them. Lines with and without a date both parse.
std::string FormatDigests(const std::map<std::string, Digest>& digests);
// nullopt when the text is not such a table.
std::optional<std::map<std::string, Digest>> ParseDigests(const std::string& text);

// A date as the table writes it, and back; nullopt when the text is not a
// real date of that form. Seconds out of the years 1601 to 9999 are
// written as the nearest end of that range.
std::string FormatUtcDate(int64_t unixSeconds);
std::optional<int64_t> ParseUtcDate(const std::string& text);

}  // namespace copy
