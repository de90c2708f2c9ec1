// Running the Debian archivers from the wrappers: looked up on PATH and
// started directly (no shell ever sees a name), waited for, and their end
// passed on as the wrapper's own, so a limit that stopped the archiver (the
// file-size limit's SIGXFSZ, the wall-clock limit's kill) is seen by
// whoever started the wrapper.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane::extractors {

// Runs argv[0] (found on PATH) with the arguments; `input`, when given, is
// written to its standard input, else standard input is left as it is.
// Returns the wait status, or none when it could not be started.
std::optional<int> RunProgram(const std::vector<std::string>& argv, const std::optional<std::string>& input = {});

// What a program wrote on its standard output, and the code it exited with.
struct ProgramOutput {
  int exit_code = 0;
  std::string text;
};

// Runs argv[0] with `input`, when given, on its standard input and collects
// its standard output; none when it could not be started or a signal ended
// it.
std::optional<ProgramOutput> RunForOutput(const std::vector<std::string>& argv,
                                          const std::optional<std::string>& input = {});

// Runs argv[0] and collects its standard output; none when it could not be
// started or did not exit with 0.
std::optional<std::string> CaptureOutput(const std::vector<std::string>& argv);

// Whether a program of this name is found on PATH.
bool OnPath(std::string_view program);

// Ends the wrapper the way the archiver ended: with its exit code, or by the
// signal that killed it. 127 when it could not be started.
[[noreturn]] void EndLike(const std::optional<int>& wait_status);

}  // namespace kelvane::extractors
