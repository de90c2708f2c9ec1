// Detection and listing of ZIP archives, self-extracting forms
// included, from arbitrary bytes.
#include "door/archive/testing/fuzz_one_input.h"
#include "door/archive/zip_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return kelvane::archive_testing::FuzzArchiveInput<kelvane::ZipArchive>(data, size);
}
