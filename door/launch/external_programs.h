// Child programs as the door runs them: the sysop's chat program (Alt-C),
// the external file viewer and the archivers.
//
// The sysop writes their command lines with macros that ExpandMacros fills
// in, each at its first occurrence only:
//   "@"   the replacement text the caller gives (the viewer's file), only
//         when the caller names a marker ("@"); the chat program gives none
//   "*C"  the port as the sysop counts it (ComPort + 1: C2 gives 2, no C
//         switch 256)
//   "*N"  the node number (0 without an M switch)
//   "*H"  the descriptor the caller is on in the child: n of the H<n>
//         switch, which stays open in the child under its own number, else
//         0, the child's standard input
// The line is filled in one pass, left to right: what a macro puts in (a
// file name holding "*N", a path) is never looked at again. A result
// longer than 255 characters is cut at 255.
//
// A program the sysop names with a DOS path (C:\CHAT\CHAT.SH, the first word
// of the chat or viewer line) runs as the host path its drive maps to,
// quoted for the interpreter (SysopCommandLine); the other words go to the
// interpreter as they stand.
//
// Everything the door inserts into a command line from outside the sysop's
// own text (file paths) goes through InsertedPath: the DOS-form path
// resolved to the host path a child can open, quoted for the interpreter so
// that no character of a file name can change what the command does.
//
// RunProgram runs one child through the launcher (exec_swap.h) and returns
// when it has ended:
//   1. the tick handler comes off: time in a child is not the caller's, no
//      minute, no inactivity, no carrier watch counts meanwhile;
//   2. unless KeepPort, the caller's line is given back as found (ClosePort);
//   3. the sysop's terminal is lent to the child (ncurses suspended, the
//      keyboard's raw mode undone); for the caller's programs (chat,
//      viewer) the status row the watchers see says that a child has the
//      caller;
//   4. the child runs;
//   5. the sysop's terminal is taken back and fully repainted, what was
//      typed there or at a watcher meanwhile dropped, the status row put
//      back, the line opened again unless KeepPort, the tick handler put
//      back.
// While a child has the caller's line (kCaller), the line is watched: a
// hang-up stops the child's whole tree (SIGTERM, SIGKILL after the grace
// time) and ends the door with 101 at once. A hang-up while another child
// runs is noticed at the first operation on the line after it. The same
// steps are undone when the launcher ends the door ("Swap error").
//
// The child's streams (ChildLine):
//   kCaller  the chat program and the external viewer talk to the caller
//            themselves: standard input and output are the caller's
//            connection (in blocking mode while the child has it), the H<n>
//            descriptor stays open as n; in a local session they are the
//            sysop's terminal, or /dev/null without one;
//   kNone    the archivers: standard input /dev/null, output to the sysop's
//            terminal or nowhere; never the caller's line.
// Standard error goes to the sysop's terminal when there is one, else to
// the door's own standard error (for kNone only when that is not the
// caller's line: the exit routine's log descriptor).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "door/session/door_session.h"
#include "platform/spawn.h"

namespace kelvane {

inline constexpr std::size_t kMaxCommandLength = 255;
// The interpreter when COMSPEC is unset or empty.
inline constexpr std::string_view kDefaultInterpreter = "/bin/sh";

// Expands the macros in `command` in place. `marker` empty: "@" stays.
void ExpandMacros(const DoorSession& door, std::string& command, std::string_view marker, std::string_view replacement);

// The command for one of the sysop's programs (ChatCommand, ExternalViewer)
// as configured: the macros expanded as by ExpandMacros, and the first
// word, when it is a DOS path with a drive letter, replaced by the host
// path it names (its macros filled in first), quoted as InsertedPath quotes.
std::string SysopCommandLine(const DoorSession& door, std::string_view configured, std::string_view marker,
                             std::string_view replacement);

// The interpreter COMSPEC named at start (ProgramPaths), or /bin/sh when it
// was unset or empty.
std::string CommandInterpreter(const ProgramPaths& paths);

enum class ChildLine : std::uint8_t {
  kCaller,  // the caller's connection as standard input and output
  kNone,    // /dev/null in, the sysop's terminal or nowhere out
};

struct ChildOptions {
  ChildLine line = ChildLine::kCaller;
  std::optional<std::uint64_t> file_size_limit;         // bytes
  std::optional<std::chrono::milliseconds> time_limit;  // wall clock; then its process group is killed
  std::string working_directory;                        // DOS-form or host path; empty: the door's
  int working_directory_fd = -1;                        // a directory held by descriptor, in its place
  std::string path_first;                               // host directory put first on PATH; empty: none
};

// How the child ended (platform/spawn.h). Callers that only need the child
// to have run may ignore it; result.StoppedByLimit() tells that what it
// wrote may be cut short.
using ChildResult = platform::ChildResult;

// Runs `program` with the argument text `args` ("/C " + command for the
// interpreter).
ChildResult RunProgram(DoorSession& door, std::string_view program, std::string_view args,
                       const ChildOptions& options = {});

// RunProgram of the door's CommandInterpreter with "/C " + command.
ChildResult RunCommand(DoorSession& door, std::string_view command, const ChildOptions& options = {});

// `text` as one word for the interpreter `interpreter`: in single quotes
// for a POSIX shell ('\'' for a quote inside); in double quotes for a DOS
// interpreter, which takes nothing literally there, so the characters it
// would still act on (" % ! ^ and control characters) become "_".
std::string QuoteForInterpreter(std::string_view interpreter, std::string_view text);
// The same for the door's CommandInterpreter.
std::string QuoteForShell(const DoorSession& door, std::string_view text);

// The absolute host path a child gets for a DOS-form path the door built
// (the resolver of every file operation; a name not there yet resolves
// like a file to be created). A path that does not resolve is given as it
// is: the child will not find it either. Drive letters resolve by `drives`.
std::string ChildPath(const platform::DriveMap& drives, std::string_view dos_path);

// QuoteForShell(door, ChildPath(dos_path)): a path as it goes into a command line.
std::string InsertedPath(const DoorSession& door, std::string_view dos_path);

}  // namespace kelvane
