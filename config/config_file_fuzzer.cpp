// KELVANE.CFG from arbitrary bytes, as the door reads it: up to 1058 bytes
// over the defaults, every string field within its 255 characters, and the
// record's bytes (what the setup program saves) reading back the same.
#include <cstring>
#include <span>

#include "config/config_file.h"
#include "testsupport/fuzz_files.h"

using testsupport::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kelvane::ConfigRecord record = kelvane::DefaultConfig("C:\\RA");
  kelvane::ApplyConfigBytes(std::span(data, size), record);
  for (const kelvane::ConfigString* field :
       {&record.ExternalViewer, &record.FileBaseDir, &record.ChatCommand, &record.LanguageFile}) {
    Require(field->Get().size() <= 255);
  }
  const std::size_t read = std::min(size, kelvane::kConfigRecordSize);
  Require(std::memcmp(kelvane::RecordBytes(record), data, read) == 0);
  kelvane::ConfigRecord again{};
  kelvane::ApplyConfigBytes(std::span(kelvane::RecordBytes(record), kelvane::kConfigRecordSize), again);
  Require(std::memcmp(kelvane::RecordBytes(again), kelvane::RecordBytes(record), kelvane::kConfigRecordSize) == 0);
  return 0;
}
