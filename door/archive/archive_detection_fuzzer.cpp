// Detection across every reader of the door's registry, in its order, and
// the listing by whichever reader takes the input, from arbitrary bytes.
#include "door/archive/testing/fuzz_one_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const kelvane::ArchiveRegistry registry = kelvane::MakeStandardRegistry();
  return kelvane::archive_testing::FuzzListing(registry, data, size);
}
