#include "archivers/archiver_listings.h"

#include <algorithm>
#include <limits>

namespace kelvane::archivers {
namespace {

// Calls `line` for each line of the text, without its CR or LF.
template <typename OnLine>
void ForEachLine(std::string_view text, OnLine&& line) {
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view one = text.substr(0, end);
    if (!one.empty() && one.back() == '\r') one.remove_suffix(1);
    line(one);
    text.remove_prefix(std::min(end + 1, text.size()));
  }
}

// The count of arj's closing line: blanks, digits, blanks, then "file"
// ("1 files", "3 files"; "0 file(s)" when nothing matched).
std::optional<int> ArjCountLine(std::string_view line) {
  const std::size_t digits = line.find_first_not_of(' ');
  if (digits == std::string_view::npos || digits == 0) return std::nullopt;
  const std::size_t after = line.find_first_not_of("0123456789", digits);
  if (after == digits || after == std::string_view::npos || line[after] != ' ') return std::nullopt;
  const std::size_t word = line.find_first_not_of(' ', after);
  if (word == std::string_view::npos || line.substr(word, 4) != "file") return std::nullopt;
  int count = 0;
  for (const char c : line.substr(digits, after - digits)) {
    if (count > (std::numeric_limits<int>::max() - 9) / 10) return std::nullopt;
    count = count * 10 + (c - '0');
  }
  return count;
}

}  // namespace

std::optional<int> ArjListedCount(std::string_view listing) {
  // The closing line comes last; a table line that looks like one (a name
  // of blanks and digits) stands above it.
  std::optional<int> count;
  ForEachLine(listing, [&count](std::string_view line) {
    if (const std::optional<int> found = ArjCountLine(line)) count = found;
  });
  return count;
}

int SevenZipListedCount(std::string_view listing) {
  bool entries = false;
  int count = 0;
  ForEachLine(listing, [&](std::string_view line) {
    if (!entries) {
      entries = line == "----------";
    } else if (line.starts_with("Path = ")) {
      ++count;
    }
  });
  return count;
}

int BareListedCount(std::string_view listing) {
  int count = 0;
  ForEachLine(listing, [&count](std::string_view line) {
    if (!line.empty()) ++count;
  });
  return count;
}

}  // namespace kelvane::archivers
