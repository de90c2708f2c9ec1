/*
 * Escapes an entry name for unzip in one pass over its bytes: "-a[1]*" becomes "\-a\[1]\*", and a
 * "-" further in stays bare.
 */
#include "door/archive/extractors/unzip_pattern.h"

namespace kelvane::extractors {

std::string EscapeUnzipPattern(std::string_view name) {
  std::string pattern;
  pattern.reserve(name.size() * 2);
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '\\' || c == '*' || c == '?' || c == '[' || (i == 0 && c == '-')) pattern.push_back('\\');
    pattern.push_back(c);
  }
  return pattern;
}

}  // namespace kelvane::extractors
