// The launcher: runs one child program and waits for it while the door
// keeps all of its state.
//
// The door was made to copy most of its memory out of the way (expanded
// memory or a swap file) to give a child room. A Linux child is a process
// of its own, so nothing is moved: no swap file is written and TEMP is not
// touched. ExecSwap starts the program with fork and execve, no other shell
// in between (platform/spawn.h), waits for it and returns; the door carries
// on unchanged. A stop signal (SIGTERM, SIGINT: the BBS resets the node)
// that comes while the child runs is passed on to the child and everything
// it started, which get a few seconds to end before they are killed; then the door ends through its exit routine with
// 101, as at any other moment. No child is started once a stop was asked for. A child that has the caller's line is
// stopped the same way when the line hangs up (the request's line watch), and the door ends with 101.
//
// The door's callers pass the command interpreter as the program and "/C "
// and a command as the argument text. How the text becomes the program's
// arguments depends on what the program is:
//   - a DOS program (its name ends in .COM, .EXE or .BAT: COMMAND.COM,
//     4DOS.COM, CMD.EXE) gets "/C" and the command, two arguments;
//   - any other program is taken for a POSIX shell and gets "-c" and the
//     command;
//   - text that does not start with "/C" is split at blanks, as a DOS
//     program splits its command tail.
// The command is passed whole, however long (the DOS limits of 126
// characters of command tail and 63 of program name do not exist here).
// The program is a host path, a DOS-form path (resolved the way every file
// operation resolves one, platform/dos_path.h) or a bare name looked up on
// PATH.
//
// When the system lacks what a child needs (no process, memory, pipe or
// descriptor to be had for it, or no thread for the timer afterwards), the
// door ends through its exit routine with exit code 0 and "Swap error"
// below the closing screen (and on standard error when nobody watches),
// and the door's log names what could not be made (EndWithSwapError). A program that cannot be executed (missing, not
// executable) is not reported: ExecSwap returns and the door carries on. No case remains in which the door could not
// restore itself after a child, so the exit codes 253 to 255 are never used.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "door/session/door_session.h"
#include "platform/spawn.h"

namespace kelvane {

inline constexpr std::string_view kSwapErrorText = "Swap error";

// True for a program name of a DOS interpreter: .COM, .EXE or .BAT.
bool IsDosProgram(std::string_view program);

// The arguments after argv[0] for `program` and the argument text.
std::vector<std::string> ProgramArguments(std::string_view program, std::string_view args);

// A host path made absolute against the current directory, for a child
// that may run in another one.
std::string AbsoluteHostPath(std::string path);

// The host path to execute for `program`: a path resolved (and made
// absolute, its drive letter by `drives`), a bare name as it is. Empty when
// a path does not resolve.
std::string ProgramHostPath(const platform::DriveMap& drives, std::string_view program);

// Ends the door through its exit routine with exit code 0, "Swap error"
// below the closing screen, and a line in the log: "Swap error: " + what
// could not be made + the system's reason for `error` (an errno).
[[noreturn]] void EndWithSwapError(DoorSession& door, std::string_view what, int error);

// Runs `program` with the argument text `args` on the session's spawner
// and returns how it ended. `child` gives the streams, descriptors, working
// directory and limits; its program and args are filled in here.
platform::ChildResult ExecSwap(DoorSession& door, std::string_view program, std::string_view args,
                               platform::ChildRequest child = {});

}  // namespace kelvane
