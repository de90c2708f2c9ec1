// The entries of an archive as lsar (from unar) lists them with -j or -ja:
// the one reading of that JSON, for the RAR wrapper (which picks an entry by
// name and has unar extract it by index) and for the tests (which check the
// door's own readers against lsar).
//
// In each object of the "lsarContents" array: the string "XADFileName"
// (UTF-8; with -ja other characters come as \u escapes), the numbers
// "XADIndex" and "XADFileSize", "XADIsDirectory", and the format's CRC
// where lsar reports it. Everything else in the listing is skipped. The
// names come from whoever made the archive: text that is not such a
// listing, nests deeper than a listing does or is larger than any listing
// is read as none, never as a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane::archivers {

struct LsarEntry {
  std::string name;  // UTF-8, "/" between directories
  long index = -1;   // -1: lsar gave none (it cannot extract the entry)
  std::int64_t size = 0;
  bool directory = false;
  std::optional<std::uint32_t> crc;  // when lsar reports the format's CRC
};

// Listings larger than this are not read: lsar writes a few hundred bytes
// an entry.
inline constexpr std::size_t kMaxLsarListingBytes = std::size_t{64} << 20;
// Objects and arrays inside one another deeper than this are no listing:
// lsar's nests a few levels.
inline constexpr int kMaxLsarNesting = 64;

// The entries, in the order listed; none when the text is not such a
// listing.
std::optional<std::vector<LsarEntry>> ParseLsarJson(std::string_view json);

}  // namespace kelvane::archivers
