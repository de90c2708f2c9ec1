// The menu state file "-.-" from arbitrary bytes, met when the area list
// ends while the list menu runs: the restored menu is taken only when it
// works, and the menu then goes on with what the rest of the input types.
// Only QUIT, END!, NEXT! and AGAIN (and AREA, which restores) do anything;
// a caller whose keys run out hangs up, so every run ends. The input: the
// file's 251 bytes (fewer: a file cut short), then up to 64 of the caller's
// bytes.
#include <algorithm>
#include <span>
#include <string_view>
#include <utility>

#include "config/config_file.h"
#include "door/lister/lister_state.h"
#include "door/lister/menu_engine.h"
#include "door/session/door_end.h"
#include "door/session/testing/fake_door.h"
#include "testsupport/fuzz_files.h"

using testsupport::Require;

namespace {

constexpr std::size_t kMostCallerBytes = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, std::min<std::size_t>(size, 251));
  kelvane::testing::FakeDoor fake;
  fake.link.ForgetSends();
  fake.door.config = kelvane::DefaultConfig("C:\\RA");
  fake.StartSession(/*local=*/false);
  // The file is deleted once read: only the first AREA finds it.
  bool read = false;
  kelvane::BindMenuAction(fake.door, kelvane::MenuAction::kArea, [&](kelvane::DoorSession& door) {
    if (!std::exchange(read, true)) kelvane::RestoreMenuStateFrom(door, file);
  });
  kelvane::BindMenuAction(fake.door, kelvane::MenuAction::kQuit, kelvane::QuitCommand);
  kelvane::BindMenuAction(fake.door, kelvane::MenuAction::kNext, kelvane::NextCommand);
  fake.link.Type("a");
  // Enough keys to walk any restored menu and run each of its items; more
  // only make the run longer.
  fake.link.Type(std::string_view(reinterpret_cast<const char*>(data + file.size()),
                                  std::min<std::size_t>(size - file.size(), kMostCallerBytes)));
  fake.WhenIdle([&] { fake.link.DropCarrier(); });

  const std::uint8_t count = kelvane::LoadMenuTable(fake.door, kelvane::MenuTable::kList);
  const std::optional<int> code = kelvane::testing::EndCode([&] { kelvane::RunMenu(fake.door, count, 1); });
  Require(!code || *code == kelvane::kExitCarrierLost);
  const kelvane::ListerState& state = kelvane::Lister(fake.door);
  Require(state.CurrentItem >= 1 && state.CurrentItem <= kelvane::kMenuSlotCount);
  return 0;
}
