#include "archivers/lsar_index.h"

#include <string>

#include "base/cp437.h"
#include "platform/dos_path.h"

namespace kelvane::archivers {
namespace {

std::string WithSlashes(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

}  // namespace

std::optional<long> FindLsarIndex(const std::vector<LsarEntry>& entries, std::string_view stored_name) {
  // The name as stored, and with its bytes from 80h up read as CP437, as
  // lsar lists a name of unknown encoding when told so.
  const std::string raw = WithSlashes(stored_name);
  const std::string cp437 = Cp437StreamToUtf8(raw);
  std::optional<long> found;
  for (const LsarEntry& entry : entries) {
    if (entry.index < 0) continue;
    if (!platform::SameNameIgnoringCase(entry.name, raw) && !platform::SameNameIgnoringCase(entry.name, cp437)) {
      continue;
    }
    // A second entry the name stands for: which one is meant is not known.
    if (found) return std::nullopt;
    found = entry.index;
  }
  return found;
}

}  // namespace kelvane::archivers
