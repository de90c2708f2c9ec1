/*
 * Builds the lines of the door's log and hands them to the log object of the session's host.
 * LogLine finds the node, FormatLogLine puts the stamp before the message and cuts the result to
 * length, and LogText cleans the message before that cut. A failed append goes to
 * ReportLogFailure, so callers of LogLine see no error. Per-session state remembers the reported
 * failure and the drives already noted, which keeps both notices from repeating.
 */
#include "door/session/door_log.h"

#include <ctime>

#include "base/cp437.h"
#include "door/session/command_line.h"
#include "platform/descriptor.h"
#include "platform/dos_path.h"

namespace kelvane {

namespace {

// The log's own state: whether its failure has been reported already.
struct DoorLogState {
  bool failure_reported = false;
  std::string unmapped_drives_noted;  // the drive letters logged as unmapped
};

// The length of the well-formed UTF-8 sequence at the start of `text`
// (shortest form, no surrogate, at most U+10FFFF), 0 when there is none;
// `code_point` receives its value.
std::size_t Utf8SequenceLength(std::string_view text, char32_t& code_point) {
  // Reads the first byte unchecked, so `text` must not be empty.
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t value = 0;
  // C0h and C1h are left out because as leads they could only spell values below 80h; the
  // shortest-form test further down therefore needs no case for two bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC gives 2h, then 82h, then 20ACh.
    value = (value << 6) | (next & 0x3F);
  }
  if ((length == 3 && value < 0x800) || (length == 4 && (value < 0x10000 || value > 0x10FFFF)) ||
      (value >= 0xD800 && value <= 0xDFFF)) {
    return 0;
  }
  code_point = value;
  return length;
}

unsigned NodeForLog(const DoorSession& door) {
  // Before the session switches are read (a start that failed early) the
  // command line still says which node this is.
  if (door.switches.node_given) return door.switches.node_number;
  return ScanSessionSwitches(door.words).node_number;
}

void ReportLogFailure(DoorSession& door, const std::string& error) {
  DoorLogState& state = door.State<DoorLogState>();
  if (state.failure_reported) return;
  // Set before the descriptor is looked at and written to, so a report that cannot be delivered is
  // not tried again either.
  state.failure_reported = true;
  if (door.host.log_fd < 0) return;
  const std::string line =
      "kelvane: the log " + LogText(door.host.log->Where()) + " cannot be written: " + LogText(error) + "\n";
  platform::WriteAll(door.host.log_fd, line);
}

}  // namespace

std::string LogText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The header has no increment because each branch moves on by what it used, one byte or a whole
  // sequence.
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      // Line feeds and carriage returns become blanks here too, so a message cannot split its log
      // line in two.
      out.push_back(byte < 0x20 || byte == 0x7F ? ' ' : static_cast<char>(byte));
      ++i;
      continue;
    }
    char32_t code_point = 0;
    if (const std::size_t length = Utf8SequenceLength(text.substr(i), code_point); length > 0) {
      // A C1 control in UTF-8 is acted on by some terminals as well.
      if (code_point < 0xA0) {
        out.push_back(' ');
      } else {
        out.append(text.substr(i, length));
      }
      i += length;
      continue;
    }
    // Only this one byte is used up; the next is tried afresh as the start of a sequence. A lone
    // 82h comes out as é, the bytes C3 A9.
    out.append(Cp437GlyphUtf8(byte));
    ++i;
  }
  return out;
}

std::string FormatLogLine(std::time_t when, unsigned node, std::string_view message) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  const std::size_t stamp_length = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::string line(stamp, stamp_length);
  line += " node " + std::to_string(node) + " ";
  line += LogText(message);
  // The limit counts the newline, so the text itself may take 3999 bytes.
  if (line.size() > kMaxLogLineBytes - 1) {
    // Cut on a character's first byte, never inside its UTF-8 form.
    std::size_t cut = kMaxLogLineBytes - 1;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    // line[cut] is the first byte dropped. With a three-byte character at offsets 3998 to 4000,
    // cut steps back from 3999 to 3998 and the whole character goes.
    line.resize(cut);
  }
  line += '\n';
  return line;
}

void LogLine(DoorSession& door, std::string_view message) {
  if (door.host.log == nullptr) return;
  const std::string line = FormatLogLine(std::time(nullptr), NodeForLog(door), message);
  std::string error;
  if (!door.host.log->Append(line, error)) ReportLogFailure(door, error);
}

std::string WhereOnHost(std::string_view dos_path) {
  if (const std::optional<std::string> host = platform::HostFormOf(dos_path)) return *host;
  if (const std::optional<char> drive = platform::UnmappedDrive(dos_path)) {
    return platform::ShownPath(dos_path) + " (drive " + std::string(1, *drive) +
           ": is not mapped: " + platform::DriveVariableName(*drive) + " is not set)";
  }
  return platform::ShownPath(dos_path);
}

void NoteUnmappedDrive(DoorSession& door, std::string_view dos_path) {
  const std::optional<char> drive = platform::UnmappedDrive(dos_path);
  if (!drive) return;
  std::string& noted = door.State<DoorLogState>().unmapped_drives_noted;
  if (noted.find(*drive) != std::string::npos) return;
  // Noted before logging and whether or not the line gets written, so a failing log is not tried
  // again for this drive.
  noted += *drive;
  LogLine(door, platform::ShownPath(dos_path) + " is on drive " + std::string(1, *drive) + ":, which " +
                    platform::DriveVariableName(*drive) +
                    " does not map to a host directory: no file there can be shown (\"File not found ?!?\")");
}

std::optional<std::string> LogFilePath(const ProgramPaths& paths, std::string_view log_setting) {
  if (log_setting == "none") return std::nullopt;
  if (!log_setting.empty()) return std::string(log_setting);
  // Joined without a separator, so ProgramDir has to end in one.
  return paths.ProgramDir + paths.ProgramName + ".LOG";
}

}  // namespace kelvane
