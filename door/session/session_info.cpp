#include "door/session/session_info.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/text_helpers.h"
#include "door/session/door_end.h"
#include "door/session/door_link.h"
#include "door/session/door_log.h"
#include "door/session/node_watch.h"
#include "door/session/session_log.h"
#include "door/session/status_line.h"
#include "door/session/temp_dir.h"
#include "door/session/time_guard.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"

namespace kelvane {

namespace {

constexpr std::uint16_t kLowestRemoteBaudRate = 300;

// Where the door looked for EXITINFO.BBS, for the log: the session
// directory on the host and the names tried.
std::string WhereExitInfoWasLookedFor(const DoorSession& door, platform::DosError error) {
  const std::string directory = WhereOnHost(door.paths.SessionDir);
  if (error == platform::DosError::kPathNotFound) return "the session directory " + directory + " is not there";
  return "no exitinfo.bbs or EXITINFO.BBS (in any case) in " + directory;
}

void ReadExitInfo(DoorSession& door) {
  // The BBS's own file is the newest of the case variants there: a stale
  // one left by an older door beside it is never read.
  const platform::DropFile drop = platform::FindDropFile(door.paths.drives, door.paths.SessionDir, kExitInfoFileName);
  if (!drop.path.ok()) EndDoor(kExitNoExitInfo, WhereExitInfoWasLookedFor(door, drop.path.error));
  platform::DosFile file;
  if (const platform::DosError error = platform::DosFile::OpenForReading(drop.path, file);
      error != platform::DosError::kNone) {
    EndDoor(kExitNoExitInfo, drop.path.host_path + ": " + std::string(platform::DosErrorName(error)));
  }
  // A failure names the file in the session directory as the door names
  // that, under the name it has there.
  const std::string named = door.paths.SessionDir + std::string(platform::DosFileName(drop.path.host_path));
  ExitInfo::Bytes read{};
  std::size_t count = 0;
  CheckFileResult(file.Read(read, count), platform::FileOperation::kRead, named);
  platform::FileTime stamp;
  if (file.ModifiedTime(stamp) == platform::DosError::kNone) door.exit_info_stamp = stamp;
  CheckFileResult(file.Close(), platform::FileOperation::kClose, named);
  TakeExitInfo(door, std::span(read).first(count), named);
  door.exit_info_file = drop.path;
  if (!drop.others.empty()) {
    std::string others;
    for (const std::string& other : drop.others) others += (others.empty() ? "" : ", ") + other;
    LogLine(door, "read " + drop.path.host_path + ", the newest of its names; left the older " + others + " alone");
  }
  // A door killed while it wrote the record back left its temporary file.
  platform::RemoveStaleReplacements(drop.path);
}

}  // namespace

void TakeExitInfo(DoorSession& door, std::span<const std::uint8_t> read, std::string_view named) {
  // A file shorter than the record is a failed read, as it always was.
  if (read.size() < kExitInfoSize) {
    EndOnFileError({platform::DosError::kReadFault, platform::FileOperation::kRead, std::string(named)});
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

bool ExitInfoTakenAway(const DoorSession& door) {
  if (!door.exit_info_loaded) return false;
  return platform::FileGone(door.exit_info_file);
}

void ReadSessionInfo(DoorSession& door) {
  door.setting_up = true;

  const SessionSwitches scanned = ScanSessionSwitches(door.words);
  door.switches = scanned;
  if (scanned.node_given) door.paths.SessionDir = NodeSessionDir(door.paths.SystemDir, scanned.node_number);
  if (scanned.bad_word) EndDoor(kExitBadCommandLine);
  if (door.paths.no_system_dir) {
    FatalError(kNoSystemDirMessage,
               "RA names it for RemoteAccess, ELEBBS for EleBBS; set one in the door's environment");
  }

  if (!door.switches.local_mode) {
    ReadExitInfo(door);
  } else {
    door.exit_info = ExitInfo::LocalDefaults();
  }

  if (door.remote() && !door.host.line_problem.empty()) {
    FatalError(door.host.line_problem, "the BBS hands the caller's connection over on the descriptor /H names");
  }
  if (!door.switches.keep_port) OpenPort(door);
  door.screen.SetWindow(1, 1, platform::kScreenColumns, platform::kScreenRows - 1);
  DrawStatusLine(door);
  StartTimeCounters(door);
  if (const int error = InstallTimer(door); error != 0) {
    FatalError("No thread could be started for the timer (" + std::string(std::strerror(error)) + ")");
  }
  OpenNodeWatch(door);
  LogSessionStart(door);
  if (const std::optional<std::string> problem = TempDirProblem(door)) {
    LogLine(door, "the temporary directory " + TempDirShown(door) + " is " + *problem +
                      ": Enter on an archive entry will end the session");
  }
  door.setting_up = false;
}

}  // namespace kelvane
