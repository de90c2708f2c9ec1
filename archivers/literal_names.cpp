/*
 * Tests a name's characters against what arj or unrar treats specially; KeepLiteralNames takes
 * either test as its filter.
 */
#include "archivers/literal_names.h"

namespace kelvane::archivers {
namespace {

bool HoldsWildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

}  // namespace

bool ArjReadsLiterally(std::string_view name) {
  if (HoldsWildcard(name)) return false;
  // A "[" opens a set only with a "]" somewhere behind it.
  const std::size_t open = name.find('[');
  // The first "[" is enough to check, since a "]" behind a later one is behind it too: "x[1]y"
  // fails, "][" passes.
  return open == std::string_view::npos || name.find(']', open + 1) == std::string_view::npos;
}

bool UnrarReadsLiterally(std::string_view name) {
  // The empty test has to come first: front() and back() need a character.
  if (name.empty() || HoldsWildcard(name) || name.front() == '@') return false;
  return name.back() != '/' && name.back() != '\\';
}

void KeepLiteralNames(std::vector<std::string>& names, bool (*reads_literally)(std::string_view)) {
  std::erase_if(names, [reads_literally](const std::string& name) { return !reads_literally(name); });
}

}  // namespace kelvane::archivers
