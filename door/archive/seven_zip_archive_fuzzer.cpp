// Detection and listing of 7z archives, their packed headers unpacked,
// from arbitrary bytes.
#include "door/archive/seven_zip_archive.h"
#include "door/archive/testing/fuzz_one_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return kelvane::archive_testing::FuzzArchiveInput<kelvane::SevenZipArchive>(data, size);
}
