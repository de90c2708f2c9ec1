/*
 * Both escapers run through one routine, Pattern, and differ only in whether a high byte becomes a
 * wildcard. PickListedName splits a listing into lines and settles on one name or on none.
 */
#include "archivers/unzip_pattern.h"

#include <algorithm>
#include <vector>

namespace kelvane::archivers {
namespace {

bool IsHigh(char c) {
  return static_cast<unsigned char>(c) >= 0x80;
}

std::string Pattern(std::string_view name, bool high_bytes_match_any) {
  std::string pattern;
  pattern.reserve(name.size() * 2);
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (high_bytes_match_any && IsHigh(c)) {
      pattern.push_back('?');
      continue;
    }
    // A dash needs the backslash only as the first character: "-a-[1]" becomes "\-a-\[1]", with
    // the second dash and the closing bracket left bare.
    if (c == '\\' || c == '*' || c == '?' || c == '[' || (i == 0 && c == '-')) pattern.push_back('\\');
    pattern.push_back(c);
  }
  return pattern;
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    // A last line without a newline ends at the size of the text; the min below then keeps
    // remove_prefix from going past the end.
    const std::size_t end = std::min(text.find('\n'), text.size());
    if (end > 0) lines.push_back(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

}  // namespace

std::string EscapeUnzipPattern(std::string_view name) {
  return Pattern(name, false);
}

bool HoldsHighBytes(std::string_view name) {
  return std::any_of(name.begin(), name.end(), IsHigh);
}

std::string LooseUnzipPattern(std::string_view name) {
  return Pattern(name, true);
}

std::optional<std::string> PickListedName(std::string_view listing, std::string_view stored_name) {
  const std::vector<std::string_view> names = Lines(listing);
  if (names.size() == 1) return std::string(names.front());
  if (std::count(names.begin(), names.end(), stored_name) == 1) return std::string(stored_name);
  return std::nullopt;
}

}  // namespace kelvane::archivers
