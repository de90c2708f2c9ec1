// The door's log: one line per event a sysop may need to look back on (a
// session's start and end, a file the door looked for in vain, a drop file
// the BBS took away), appended to KELVANE.LOG beside the program.
//
// Under a Linux BBS the door's standard error is the caller's line and the
// BBS keeps no door output, so the log is the one place that says why a
// door ended. Each line is the local date and time, the node and the
// message, written whole with one write (platform/line_log.h), so the lines
// of many nodes sharing the log never interleave. The environment variable
// KELVANE_LOG names another file, or "none" for no log at all.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "door/session/door_session.h"
#include "door/session/program_paths.h"

namespace kelvane {

// Appends one whole line to the door's log: the date and time, the node, then
// `message` (plain text; bytes a terminal would act on are made harmless).
// Never stops or slows the door; a log that cannot be written costs one line
// on standard error where that is not the caller's line.
void LogLine(DoorSession& door, std::string_view message);

// The log file for the door: `log_setting` (the value of KELVANE_LOG) when it
// is given, nothing for "none", else ProgramDir + ProgramName + ".LOG". A DOS
// path; one without a drive is a host path.
std::optional<std::string> LogFilePath(const ProgramPaths& paths, std::string_view log_setting);

// Where a DOS path is on the host, for a log line or a message
// (platform::HostFormOf); a path on a drive that no KELVANE_DRIVE_X maps is
// shown as it is and says which variable would map it.
std::string WhereOnHost(std::string_view dos_path);

// Logs, once per drive for the whole run, that `dos_path` is on a drive
// that no KELVANE_DRIVE_X maps: no file there can be opened, so VIEW says
// "File not found ?!?" for every one. Nothing for any other path.
void NoteUnmappedDrive(DoorSession& door, std::string_view dos_path);

// `text` as the log writes it: UTF-8 as it stands, every other byte as the
// UTF-8 form of its CP437 glyph (a caller's name, a DOS file name), and
// every control character (C0, DEL, C1) a blank.
std::string LogText(std::string_view text);

// One line of the log as it goes to the file: "2024-05-01 13:45:02 node 1 "
// + the message's LogText + "\n", at most kMaxLogLineBytes long.
std::string FormatLogLine(std::time_t when, unsigned node, std::string_view message);

inline constexpr std::size_t kMaxLogLineBytes = 4000;

}  // namespace kelvane
