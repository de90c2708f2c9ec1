// EXITINFO.BBS from arbitrary bytes, as read at start: the session taken
// from it (a short file ends the door with the read's failure; a BaudRate
// below 300 is a local logon), the status line drawn from its fields, and
// the record the exit routine leaves for the write-back, which must be the
// 2363 bytes read, unchanged (no time passed).
#include <span>

#include "door/session/door_end.h"
#include "door/session/door_exit.h"
#include "door/session/session_info.h"
#include "door/session/status_line.h"
#include "door/session/testing/fake_door.h"
#include "testsupport/fuzz_files.h"

using testsupport::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> read(data, std::min(size, kelvane::kExitInfoSize));
  kelvane::testing::FakeDoor fake({"/LIST"});
  fake.link.ForgetSends();
  // Named as the door names it, on a drive the fuzz process does not map:
  // the error line needs no look at the host's directories.
  const std::optional<int> code =
      kelvane::testing::EndCode([&] { kelvane::TakeExitInfo(fake.door, read, "C:\\RA\\EXITINFO.BBS"); });
  Require(code.has_value() == (size < kelvane::kExitInfoSize));
  Require(!code || *code == platform::ExitCodeOf(platform::DosError::kReadFault));
  if (!code) {
    Require(fake.door.exit_info_loaded);
    Require(fake.door.switches.local_mode == (fake.door.exit_info.BaudRate() < 300));
    fake.StartSession(fake.door.switches.local_mode, fake.door.exit_info);
    kelvane::DrawStatusLine(fake.door);
    Require(fake.door.screen.RowText(25).size() == 80);
  }
  // The exit routine without the file: what it would write back is the record.
  fake.door.exit_info_loaded = false;
  kelvane::DoorExit(fake.door, code.value_or(kelvane::kExitNormal));
  if (!code) Require(std::equal(read.begin(), read.end(), fake.door.exit_info.bytes().begin()));
  return 0;
}
