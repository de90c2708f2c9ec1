// KELVANE.NFO, the callers' help screen, from arbitrary bytes: shown by the
// help command in the listing window ("~" switching the highlight, a byte 1
// breaking the page) with the keys the input gives, then the page drawn
// again. A caller whose keys run out hangs up, which ends the door. The
// input (FuzzInput): a byte counting the caller's bytes (at most 64 are
// taken) and those bytes, then the help file as the rest.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "config/config_file.h"
#include "door/lister/list_commands.h"
#include "door/lister/list_screen.h"
#include "door/lister/lister_state.h"
#include "door/session/door_end.h"
#include "door/session/testing/fake_door.h"
#include "testsupport/fuzz_files.h"

using testsupport::Require;

namespace {

// Every key only turns a page or ends the help, the same way on every page:
// 64 of the caller's bytes reach each kind of page and of end, and more
// would only clear the window again.
constexpr std::uint8_t kMostCallerBytes = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The listing pools, allocated once: the help screen only draws the empty
  // listing they hold.
  static std::unique_ptr<kelvane::AreaListing> pools = kelvane::AreaListing::Allocate();
  testsupport::FuzzInput input(data, size);
  const std::string keys = input.Bytes(std::min(input.Byte(), kMostCallerBytes));
  const std::string contents = input.Rest();

  kelvane::testing::FakeDoor fake;
  fake.link.ForgetSends();
  fake.door.config = kelvane::DefaultConfig("C:\\RA");
  fake.StartSession(/*local=*/false);
  kelvane::ListerState& state = kelvane::Lister(fake.door);
  state.Listing = std::move(pools);
  fake.link.Type(keys);
  fake.WhenIdle([&] { fake.link.DropCarrier(); });
  const platform::ScreenImage before = fake.door.screen.Save();
  const std::optional<int> code = kelvane::testing::EndCode([&] { kelvane::ShowHelpText(fake.door, contents); });
  pools = std::move(state.Listing);
  Require(!code || *code == kelvane::kExitCarrierLost);
  // The text stays inside the listing window: the rows above and below it
  // are as they were.
  const platform::ScreenImage after = fake.door.screen.Save();
  const kelvane::ListWindowRows window = kelvane::ListWindowOf(fake.door);
  constexpr std::size_t kRowBytes = platform::kScreenColumns * 2;
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    if (row >= window.first && row < window.end) continue;
    const std::size_t at = static_cast<std::size_t>(row - 1) * kRowBytes;
    Require(std::equal(after.begin() + at, after.begin() + at + kRowBytes, before.begin() + at));
  }
  return 0;
}
