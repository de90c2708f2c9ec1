// The menu state file "-.-" from arbitrary bytes, met when the area list
// ends while the list menu runs: the restored menu is taken only when it
// works, and the menu then goes on with what the rest of the input types.
// Only QUIT, END!, NEXT! and AGAIN (and AREA, which restores) do anything;
// a caller who stops typing meets the time limit, so every run ends.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "config/config_file.h"
#include "door/lister/lister_state.h"
#include "door/lister/menu_engine.h"
#include "door/session/testing/fake_door.h"
#include "door/session/time_guard.h"
#include "testsupport/fuzz_files.h"

using testsupport::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // "-.-" is looked for in the current directory: the scratch directory for
  // this input, and back afterwards, where libFuzzer keeps its corpus.
  static const int home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Require(home >= 0 && chdir(testsupport::FuzzScratchDir().c_str()) == 0);
  const std::size_t state_size = std::min<std::size_t>(size, 251);
  testsupport::WriteFuzzFile("-.-", std::string_view(reinterpret_cast<const char*>(data), state_size));

  kelvane::testing::FakeDoor fake;
  fake.door.config = kelvane::DefaultConfig("C:\\RA");
  kelvane::ExitInfo record = kelvane::ExitInfo::LocalDefaults();
  record.SetMinutesLeft(1);
  fake.StartSession(/*local=*/false, record);
  // The last second of the caller's time: a run without keys left ends soon.
  fake.door.time.minute_ticks.store(kelvane::kTicksPerDoorMinute - 18);
  kelvane::BindMenuAction(fake.door, kelvane::MenuAction::kArea, kelvane::RestoreMenuState);
  kelvane::BindMenuAction(fake.door, kelvane::MenuAction::kQuit, kelvane::QuitCommand);
  kelvane::BindMenuAction(fake.door, kelvane::MenuAction::kNext, kelvane::NextCommand);
  fake.link.Type("a");
  fake.link.Type(std::string_view(reinterpret_cast<const char*>(data + state_size), size - state_size));

  const std::uint8_t count = kelvane::LoadMenuTable(fake.door, kelvane::MenuTable::kList);
  const std::optional<int> code = kelvane::testing::EndCode([&] { kelvane::RunMenu(fake.door, count, 1); });
  Require(!code || *code == 104 || (*code == 100 && state_size < 251));
  const kelvane::ListerState& state = kelvane::Lister(fake.door);
  Require(state.CurrentItem >= 1 && state.CurrentItem <= kelvane::kMenuSlotCount);
  ::unlink("-.-");
  Require(fchdir(home) == 0);
  return 0;
}
