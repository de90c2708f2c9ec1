// Detection and listing of RAR archives, self-extracting forms
// included, from arbitrary bytes.
#include "door/archive/rar_archive.h"
#include "door/archive/testing/fuzz_one_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return kelvane::archive_testing::FuzzArchiveInput<kelvane::RarArchive>(data, size);
}
