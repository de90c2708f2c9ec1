#include "door/session/door_exit.h"

#include <array>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "base/text_helpers.h"
#include "door/session/door_end.h"
#include "door/session/door_link.h"
#include "door/session/door_log.h"
#include "door/session/key_input.h"
#include "door/session/session_info.h"
#include "door/session/session_log.h"
#include "door/session/terminal_output.h"
#include "door/session/time_guard.h"
#include "platform/descriptor.h"
#include "platform/dos_file.h"

namespace kelvane {

namespace {

constexpr std::uint32_t kExitPauseMs = 1000;
constexpr std::string_view kResetAttributes = "\x1b[0m";
constexpr char kSquare = '\xFE';

struct CreditPart {
  std::string_view text;
  std::uint8_t attribute;
};

constexpr std::array<CreditPart, 6> kCredit = {{
    {" \xFE ", 0x0C},
    {"KELVANE", 0x0F},
    {" file lister", 0x0B},
    {" \xB3 ", 0x08},
    {"for RemoteAccess 2.x file bases", 0x07},
    {" \xFE", 0x0C},
}};

platform::ScreenImage BuildClosingScreen() {
  platform::ScreenImage image{};
  for (std::size_t cell = 0; cell < platform::kScreenCells; ++cell) {
    image[cell * 2] = ' ';
    image[cell * 2 + 1] = 0x0F;
  }
  std::size_t cell = 0;
  for (const CreditPart& part : kCredit) {
    for (const char ch : part.text) {
      if (cell >= static_cast<std::size_t>(platform::kScreenColumns)) break;
      image[cell * 2] = static_cast<std::uint8_t>(ch);
      image[cell * 2 + 1] = part.attribute;
      ++cell;
    }
  }
  return image;
}

void WriteLog(DoorSession& door, std::string_view text) {
  if (door.host.log_fd < 0) return;
  std::string plain;
  for (const char ch : text) plain.push_back(static_cast<unsigned char>(ch) < 0x80 ? ch : '?');
  plain += '\n';
  // Standard error that takes no more loses the line: nobody reads it.
  platform::WriteAll(door.host.log_fd, plain);
}

// The message of a code as it stands: fixed for the codes of the door, the
// FatalError text for 199, what failed for a DOS error number.
std::string ExitMessageText(const DoorSession& door, int code) {
  switch (code) {
    case kExitCarrierLost:
      // A DOS write fault has the same number; only it leaves a text.
      if (!door.error_text.empty()) return door.error_text;
      return "Carrier lost";
    case kExitBadCommandLine:
      return "Incorrect commandline";
    case kExitNoExitInfo:
      return "Exitinformation not found";
    case kExitTimeLimit:
      return "Timelimit exceeded";
    default:
      return door.error_text;
  }
}

bool NobodyWatches(const DoorSession& door) {
  return door.host.renderer == nullptr || !door.host.renderer->IsOpen();
}

// An error line of the exit routine for the log: at once when nobody
// watches the local screen; else once the sysop's terminal has been given
// back (WriteLogAfterScreen), since the closing screen that shows it is
// gone with the terminal's alternate screen a second later.
void LogErrorLine(DoorSession& door, const std::string& line) {
  if (NobodyWatches(door)) {
    WriteLog(door, line);
  } else {
    door.log_after_screen.push_back(line);
  }
}

// The error lines of the files that could not be written back, noted so
// far: below what the closing screen shows, on standard error where it
// may, and in the log.
void ShowWriteBackFailures(DoorSession& door) {
  for (const std::string& line : door.write_back_failures) {
    door.screen.Write(std::string(1, kSquare) + " Error: " + line + "\r\n");
    LogErrorLine(door, "Error: " + line);
    LogLine(door, line);
  }
  door.write_back_failures.clear();
}

}  // namespace

const platform::ScreenImage& ClosingScreen() {
  static const platform::ScreenImage image = BuildClosingScreen();
  return image;
}

std::string ExitMessage(const DoorSession& door, int code) {
  // The texts come from many places, the configuration and the language
  // file among them: no control byte of theirs reaches either screen or the log.
  return BlankControlBytes(ExitMessageText(door, code));
}

void WriteExitText(DoorSession& door, std::string_view line) {
  door.screen.Write(line);
  door.screen.Write("\r\n");
  if (NobodyWatches(door)) WriteLog(door, line);
}

void WriteLogAfterScreen(DoorSession& door) {
  for (const std::string& line : door.log_after_screen) WriteLog(door, line);
  door.log_after_screen.clear();
}

void NoteWriteBackFailure(DoorSession& door, std::string_view file, platform::DosError error, int host_errno) {
  const std::string why = host_errno != 0 ? std::strerror(host_errno) : std::string(platform::DosErrorName(error));
  door.write_back_failures.push_back(BlankControlBytes(WhereOnHost(file) + " could not be written back: " + why +
                                                       " (DOS error " + std::to_string(platform::ExitCodeOf(error)) +
                                                       ")"));
}

void AddExitStep(DoorSession& door, DoorStep step) {
  door.hooks.exit_chain.push_back(std::move(step));
}

int DoorExit(DoorSession& door, int code) {
  door.exiting = true;
  RemoveTimer(door);
  StoreMinutes(door);

  door.screen.SetAttribute(platform::kNormalAttribute);
  door.screen.Restore(ClosingScreen());
  door.screen.MoveCursor(1, 3);

  if (code != kExitNormal) {
    const std::string message = ExitMessage(door, code);
    door.screen.Write(std::string(1, kSquare) + " Error: ");
    if (!message.empty()) door.screen.Write(message + "\r\n");
    LogErrorLine(door, "Error: " + (message.empty() ? "exit code " + std::to_string(code) : message));
  }
  ShowWriteBackFailures(door);

  // Nothing below may end the door a second time: the exit routine runs once.
  // What the door drew last goes to the caller before the line is given
  // back (without waiting for a caller who stopped reading).
  try {
    FlushRemote(door);
  } catch (const DoorEnd&) {
  }
  try {
    // The caller's terminal is left in its own colours, for whatever it
    // shows next (the BBS, the telnet client's last line).
    if (door.caller_colours_set && door.remote() && CarrierPresent(door)) SendBytes(door, kResetAttributes);
    if (!door.switches.keep_port) ClosePort(door);
    if (door.hooks.exit) door.hooks.exit(door);
  } catch (const DoorEnd&) {
  }
  std::vector<DoorStep> chain = std::move(door.hooks.exit_chain);
  door.hooks.exit_chain.clear();
  for (auto step = chain.rbegin(); step != chain.rend(); ++step) {
    try {
      (*step)(door);
    } catch (const DoorEnd&) {
    }
  }

  if (door.exit_info_loaded) {
    // The BBS sees whether the door wrote the record back by its time stamp
    // at DOS's 2-second resolution: a door that ends within the same two
    // seconds must still leave a stamp that differs. The record goes back
    // into the very file it came from, and only while that is there: a BBS
    // that took it away (it logs a caller off on a hang-up without waiting
    // for the door) has gone on, and a file made anew would be read as the
    // next caller's.
    platform::ReplaceOptions options;
    int host_errno = 0;
    options.failure_errno = &host_errno;
    options.only_if_present = true;
    if (door.exit_info_stamp) options.modified_at_least = *door.exit_info_stamp + kExitInfoStampStep;
    const platform::DosError error = platform::ReplaceFileAtomically(
        door.exit_info_file, std::span<const std::uint8_t>(door.exit_info.bytes()), options);
    if (error == platform::DosError::kFileNotFound) {
      LogLine(door, door.exit_info_file.host_path + " was taken away while the door ran (the BBS has gone on): " +
                        "the record was not written back");
    } else if (error != platform::DosError::kNone) {
      // The session ended as it ended: a full disk is no hang-up.
      NoteWriteBackFailure(door, door.exit_info_file.host_path, error, host_errno);
      ShowWriteBackFailures(door);
    }
  }

  LogSessionEnd(door, code);
  Pause(door, kExitPauseMs);
  return code;
}

}  // namespace kelvane
