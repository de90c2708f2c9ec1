// EXITINFO.BBS from arbitrary bytes: the session read from it (switches,
// local logon below 300 baud, the time counters), the status line drawn
// from its fields, and the record written back by the exit routine, which
// must be the 2363 bytes read, unchanged (no time passed).
#include <string>

#include "door/session/door_end.h"
#include "door/session/door_exit.h"
#include "door/session/session_info.h"
#include "door/session/status_line.h"
#include "door/session/testing/fake_door.h"
#include "testsupport/fuzz_files.h"
#include "testsupport/host_files.h"

using testsupport::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string record(reinterpret_cast<const char*>(data), size);
  const std::filesystem::path file = testsupport::WriteFuzzFile("EXITINFO.BBS", record);
  kelvane::testing::FakeDoor fake({"/LIST"});
  fake.door.paths.SessionDir = testsupport::FuzzScratchDir().string() + "/";
  const std::optional<int> code = kelvane::testing::EndCode([&] { kelvane::ReadSessionInfo(fake.door); });
  Require(code.has_value() == (size < kelvane::kExitInfoSize));
  if (!code) {
    kelvane::DrawStatusLine(fake.door);
    Require(fake.door.screen.RowText(25).size() == 80);
  }
  kelvane::DoorExit(fake.door, code.value_or(kelvane::kExitNormal));
  const testsupport::Bytes back = testsupport::ReadHostFile(file);
  const std::string written(back.begin(), back.end());
  Require(written == (code ? record : record.substr(0, kelvane::kExitInfoSize)));
  return 0;
}
