// KELVANE.NFO, the callers' help screen, from arbitrary bytes: shown by the
// help command in the listing window ("~" switching the highlight, a byte 1
// breaking the page) with a caller who presses Enter at every page, then the
// page drawn again. A caller who stops pressing keys meets the time limit.
#include <string>

#include "config/config_file.h"
#include "door/lister/list_commands.h"
#include "door/session/testing/fake_door.h"
#include "door/session/time_guard.h"
#include "testsupport/fuzz_files.h"

using testsupport::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  testsupport::WriteFuzzFile("KELVANE.NFO", std::string_view(reinterpret_cast<const char*>(data), size));
  kelvane::testing::FakeDoor fake;
  fake.door.config = kelvane::DefaultConfig("C:\\RA");
  fake.door.paths.ProgramDir = testsupport::FuzzScratchDir().string() + "/";
  kelvane::ExitInfo record = kelvane::ExitInfo::LocalDefaults();
  record.SetMinutesLeft(1);
  fake.StartSession(/*local=*/false, record);
  // The last second of the caller's time: a run without keys left ends soon.
  fake.door.time.minute_ticks.store(kelvane::kTicksPerDoorMinute - 18);
  fake.link.Type(std::string(64, '\r'));
  const std::optional<int> code = kelvane::testing::EndCode([&] { kelvane::HelpCommand(fake.door); });
  Require(!code || *code == 104);
  for (int row = 1; row <= 25; ++row) Require(fake.door.screen.RowText(row).size() == 80);
  return 0;
}
