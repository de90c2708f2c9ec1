#include "door/session/session_info.h"

#include <algorithm>
#include <span>

#include "door/session/door_end.h"
#include "door/session/door_link.h"
#include "door/session/node_watch.h"
#include "door/session/status_line.h"
#include "door/session/text/text_helpers.h"
#include "door/session/time_guard.h"
#include "platform/dos_file.h"

namespace kelvane {

namespace {

constexpr std::uint16_t kLowestRemoteBaudRate = 300;

void ReadExitInfo(DoorSession& door) {
  platform::DosFile file;
  if (platform::DosFile::OpenForReading(ExitInfoPath(door), file) != platform::DosError::kNone) {
    EndDoor(kExitNoExitInfo);
  }
  ExitInfo::Bytes read{};
  std::size_t count = 0;
  CheckFileResult(file, file.Read(read, count), platform::FileOperation::kRead);
  platform::FileTime stamp;
  if (file.ModifiedTime(stamp) == platform::DosError::kNone) door.exit_info_stamp = stamp;
  CheckFileResult(file, file.Close(), platform::FileOperation::kClose);
  TakeExitInfo(door, std::span(read).first(count));
  // A door killed while it wrote the record back left its temporary file.
  platform::RemoveStaleReplacements(ExitInfoPath(door));
}

}  // namespace

void TakeExitInfo(DoorSession& door, std::span<const std::uint8_t> read) {
  // A file shorter than the record is a failed read, as it always was.
  if (read.size() < kExitInfoSize) {
    EndOnFileError({platform::DosError::kReadFault, platform::FileOperation::kRead, ExitInfoPath(door)});
  }
  std::copy_n(read.begin(), kExitInfoSize, door.exit_info.bytes().begin());
  door.exit_info_loaded = true;
  if (door.exit_info.BaudRate() < kLowestRemoteBaudRate) {
    // A local logon: the sysop sits at the board, and the terminal the
    // door was started on is the sysop's, not a caller's line.
    door.switches.local_mode = true;
    if (door.host.local_logon) {
      const DoorStep local_logon = door.host.local_logon;
      local_logon(door);
    }
  }
}

std::string ExitInfoPath(const DoorSession& door) {
  return CutString(door.paths.SessionDir + kExitInfoFileName);
}

void ReadSessionInfo(DoorSession& door) {
  door.setting_up = true;

  const SessionSwitches scanned = ScanSessionSwitches(door.words);
  door.switches = scanned;
  if (scanned.node_given) door.paths.SessionDir = NodeSessionDir(door.paths.SystemDir, scanned.node_number);
  if (scanned.bad_word) EndDoor(kExitBadCommandLine);

  if (!door.switches.local_mode) {
    ReadExitInfo(door);
  } else {
    door.exit_info = ExitInfo::LocalDefaults();
  }

  if (!door.switches.keep_port) OpenPort(door);
  door.screen.SetWindow(1, 1, platform::kScreenColumns, platform::kScreenRows - 1);
  DrawStatusLine(door);
  StartTimeCounters(door);
  InstallTimer(door);
  OpenNodeWatch(door);
  door.setting_up = false;
}

}  // namespace kelvane
