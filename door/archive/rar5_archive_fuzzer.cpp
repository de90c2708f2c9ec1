// Detection and listing of RAR 5 archives, self-extracting forms included,
// from arbitrary bytes.
#include "door/archive/rar5_archive.h"
#include "door/archive/testing/fuzz_one_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return kelvane::archive_testing::FuzzArchiveInput<kelvane::Rar5Archive>(data, size);
}
