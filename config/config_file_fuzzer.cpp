// KELVANE.CFG from arbitrary bytes, as the door reads it: up to 1058 bytes
// over the defaults, every string field within its 255 characters, and the
// record saved (as the setup program saves it) reading back the same.
#include <cstring>
#include <string>

#include "config/config_file.h"
#include "testsupport/fuzz_files.h"

using testsupport::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path =
      testsupport::WriteFuzzFile("KELVANE.CFG", std::string_view(reinterpret_cast<const char*>(data), size)).string();
  kelvane::ConfigRecord record = kelvane::DefaultConfig("C:\\RA");
  const kelvane::ConfigLoadResult loaded = kelvane::LoadConfig(path, record, kelvane::ConfigAccess::kReadOnly);
  Require(loaded.outcome == kelvane::ConfigLoadOutcome::kLoaded);
  for (const kelvane::ConfigString* field :
       {&record.ExternalViewer, &record.FileBaseDir, &record.ChatCommand, &record.LanguageFile}) {
    Require(field->Get().size() <= 255);
  }
  const std::string saved = (testsupport::FuzzScratchDir() / "SAVED.CFG").string();
  Require(kelvane::SaveConfig(saved, record) == platform::DosError::kNone);
  kelvane::ConfigRecord again{};
  Require(kelvane::LoadConfig(saved, again, kelvane::ConfigAccess::kReadWrite).outcome ==
          kelvane::ConfigLoadOutcome::kLoaded);
  Require(std::memcmp(kelvane::RecordBytes(again), kelvane::RecordBytes(record), kelvane::kConfigRecordSize) == 0);
  return 0;
}
