#include "door/session/session_info.h"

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
  // A file shorter than the record is a failed read, as it always was.
  CheckFileResult(file, file.ReadExactly(std::span<std::uint8_t>(door.exit_info.bytes())),
                  platform::FileOperation::kRead);
  platform::FileTime stamp;
  if (file.ModifiedTime(stamp) == platform::DosError::kNone) door.exit_info_stamp = stamp;
  CheckFileResult(file, file.Close(), platform::FileOperation::kClose);
  door.exit_info_loaded = true;
  // A door killed while it wrote the record back left its temporary file.
  platform::RemoveStaleReplacements(ExitInfoPath(door));
}

}  // namespace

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
    if (door.exit_info.BaudRate() < kLowestRemoteBaudRate) {
      // A local logon: the sysop sits at the board, and the terminal the
      // door was started on is the sysop's, not a caller's line.
      door.switches.local_mode = true;
      if (door.host.local_logon) {
        const DoorStep local_logon = door.host.local_logon;
        local_logon(door);
      }
    }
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
