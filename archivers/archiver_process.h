// Running the Debian archivers from the wrappers, with the platform's
// spawner: looked up on PATH and started directly (no shell ever sees a
// name) in the wrapper's working directory, with its environment, its
// standard streams (standard input may be bytes of the wrapper's instead,
// standard output may be collected) and the archive's descriptor, waited for, and their end passed on as
// the wrapper's own, so a limit that stopped the archiver (the file-size
// limit's SIGXFSZ, the wall-clock limit's kill) is seen by whoever started
// the wrapper. The limits themselves are set by whoever started the
// wrapper: the archiver runs under them as the wrapper does.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spawn.h"

namespace kelvane::archivers {

// No archive's descriptor for the archiver to inherit.
inline constexpr int kNoArchive = -1;

// Runs argv[0] (found on PATH) with the arguments. `archive_fd`, the
// archive's descriptor that its alias names (archive_alias.h), stays open in
// the archiver, which no other descriptor of the wrapper's does; `input`,
// when given, is written to its standard input, else standard input is the
// wrapper's. Returns how it ended, or none when it could not be started.
std::optional<platform::ChildResult> RunProgram(const std::vector<std::string>& argv, int archive_fd = kNoArchive,
                                                const std::optional<std::string>& input = {});

// What a program wrote on its standard output, and the code it exited with.
struct ProgramOutput {
  int exit_code = 0;
  std::string text;
};

// Runs argv[0] as RunProgram does and collects its standard output; none
// when it could not be started or a signal ended it.
std::optional<ProgramOutput> RunForOutput(const std::vector<std::string>& argv, int archive_fd = kNoArchive,
                                          const std::optional<std::string>& input = {});

// Runs argv[0] and collects its standard output; none when it could not be
// started or did not exit with 0.
std::optional<std::string> CaptureOutput(const std::vector<std::string>& argv, int archive_fd = kNoArchive);

// Whether a program of this name is found on PATH.
bool OnPath(std::string_view program);

// Ends the wrapper the way the archiver ended: with its exit code, or by the
// signal that killed it. 127 when it could not be started.
[[noreturn]] void EndLike(const std::optional<platform::ChildResult>& result);

}  // namespace kelvane::archivers
