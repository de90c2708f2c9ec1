// ZIP archives built byte by byte, for the entries no archiver would write:
// names with "../", absolute paths, control characters or a leading "-",
// symlinks named like texts, local headers and a central directory that
// name an entry differently, and a bomb of zeros.
//
// Each entry gets a local header, its data and a central directory record,
// made on Unix (version made by 3.0, unless asked for DOS) so that unzip
// honours the file mode in the external attributes: a symlink entry's data
// is the link's target.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvane::archive_testing {

struct ZipEntrySpec {
  std::string name;
  std::string content;   // for a symlink: its target
  bool symlink = false;  // stored with the mode of a symlink
  // "Version made by" says DOS (FAT), whose names are in the PC's code
  // page; the external attributes are then DOS attributes.
  bool made_on_dos = false;
  // The UTF-8 flag (bit 11) is set: the name is UTF-8.
  bool utf8_flag = false;
  // Not empty: an Info-ZIP Unicode path field (7075h) with this UTF-8 name,
  // whose CRC fits the name field (or, with stale_unicode_path, does not).
  std::string unicode_path{};
  bool stale_unicode_path = false;
  // Not empty: the central directory's record names the entry so, while
  // its local header keeps `name`: readers of either part see a different
  // archive.
  std::string central_name{};
};

// An archive of stored (uncompressed) entries.
std::string MakeStoredZip(const std::vector<ZipEntrySpec>& entries);

// An archive of one deflated entry of `size` zero bytes (a multiple of
// 1 MiB), in little more than a thousandth of that: the deflate stream of
// one MiB of zeros, self-contained, repeated.
std::string MakeZeroBombZip(const std::string& name, std::uint32_t size);

}  // namespace kelvane::archive_testing
