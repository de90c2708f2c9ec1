#include "door/session/session_log.h"

#include "base/text_helpers.h"
#include "door/session/door_end.h"
#include "door/session/door_exit.h"
#include "door/session/door_log.h"
#include "door/session/temp_dir.h"
#include "platform/dos_error.h"

namespace kelvane {

namespace {

struct SessionLogState {
  bool started = false;  // the start line was written: a caller is known
};

// The command line as the BBS gave it, quoted.
std::string CommandLineText(const DoorSession& door) {
  std::string text;
  for (const std::string& word : door.words) text += (text.empty() ? "" : " ") + word;
  return "\"" + text + "\"";
}

std::string Connection(const DoorSession& door) {
  if (door.switches.local_mode) return door.exit_info_loaded ? "local logon" : "local";
  if (door.switches.caller_handle) return "remote on descriptor " + std::to_string(*door.switches.caller_handle);
  if (door.switches.com_port != 255) return "remote on port C" + std::to_string(door.switches.com_port + 1);
  return "remote on standard input and output";
}

std::string CallerName(const DoorSession& door) {
  const std::string name = door.exit_info.UserName();
  return name.empty() ? "(no name)" : name;
}

}  // namespace

std::string ExitCodeMeaning(const DoorSession& door, int code) {
  switch (code) {
    case kExitNormal:
      return "normal end";
    case kExitCarrierLost:
      // A write fault carries the same number; only it leaves a text.
      if (door.error_text.empty()) return "carrier lost";
      break;
    case kExitBadCommandLine:
      return "bad command line";
    case kExitNoExitInfo:
      return "EXITINFO.BBS not found";
    case kExitTimeLimit:
      return "time limit";
    case kExitFatalError:
      return "fatal error";
    default:
      break;
  }
  return "DOS error: " + std::string(platform::DosErrorName(static_cast<platform::DosError>(code)));
}

void LogSessionStart(DoorSession& door) {
  door.State<SessionLogState>().started = true;
  LogLine(door, "start " + CommandLineText(door) + ": " + CallerName(door) + ", " + Connection(door) + ", " +
                    std::to_string(door.exit_info.MinutesLeft()) + " minutes left, " +
                    std::to_string(door.exit_info.DownloadLimit()) + " kb to download, temporary directory " +
                    TempDirShown(door));
}

void LogSessionEnd(DoorSession& door, int code) {
  std::string line = "end " + std::to_string(code) + " (" + ExitCodeMeaning(door, code) + ")";
  if (door.State<SessionLogState>().started) {
    line += ": " + CallerName(door) + ", " + std::to_string(door.exit_info.MinutesUsed()) + " minutes used, " +
            std::to_string(door.exit_info.MinutesLeft()) + " left";
    if (door.hooks.tagged_files) {
      const std::size_t tagged = door.hooks.tagged_files(door);
      line += ", " + std::to_string(tagged) + (tagged == 1 ? " file" : " files") + " tagged";
      if (tagged > 0 && code != kExitNormal) line += " (not handed to the BBS)";
    }
  } else {
    line += " " + CommandLineText(door);
  }
  // What ended the door in its own words (a write fault's too, whose number
  // is that of a lost carrier), else the code's message.
  std::string message = BlankControlBytes(door.error_text);
  if (message.empty()) message = ExitMessage(door, code);
  if (!message.empty()) line += ": " + message;
  if (!door.error_detail.empty()) line += " (" + door.error_detail + ")";
  LogLine(door, line);
}

}  // namespace kelvane
