// The RAR wrapper's reading of `lsar -ja` from arbitrary bytes: the JSON
// listing (nested as deep as the input likes) and the index found in it for
// a stored name, which is one of the listed entries'. The input
// (FuzzInput): the stored name as a part, then the listing as the rest.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "archivers/lsar_index.h"
#include "testsupport/fuzz_files.h"

using testsupport::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  testsupport::FuzzInput input(data, size);
  const std::string stored_name = input.Part();
  const std::string listing = input.Rest();
  const std::optional<std::vector<kelvane::archivers::LsarEntry>> entries = kelvane::archivers::ParseLsarJson(listing);
  if (!entries) return 0;
  const std::optional<long> index = kelvane::archivers::FindLsarIndex(*entries, stored_name);
  if (index) {
    Require(*index >= 0);
    Require(std::any_of(entries->begin(), entries->end(),
                        [&](const kelvane::archivers::LsarEntry& entry) { return entry.index == *index; }));
  }
  return 0;
}
