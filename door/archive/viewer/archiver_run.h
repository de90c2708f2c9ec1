// How the viewer runs an archiver, and what it needs to know of its end.
//
// An archiver works on an uploader's archive, so it runs fenced in: in the
// node's extraction directory (started in it by descriptor), with the archiver wrappers first on its
// PATH, without the caller's line (its output goes to the sysop's terminal
// or nowhere), with a limit on the size of any file it writes and a limit
// on the wall-clock time it may take (then it is killed). Running it is the
// launcher's job (RunArchiver); tests may put a runner of their own in the
// viewer's settings.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "door/session/door_session.h"

namespace kelvane {

inline constexpr std::uint64_t kDefaultExtractLimitBytes = 64ull << 20;
inline constexpr std::uint32_t kDefaultExtractSeconds = 60;

struct ArchiverRun {
  std::string command;      // the command line for the interpreter
  int working_dir_fd = -1;  // the extraction directory, held by descriptor
  std::string path_dir;     // host path of the archiver wrappers, put first on PATH
  std::uint64_t file_size_limit = kDefaultExtractLimitBytes;
  std::uint32_t time_limit_s = kDefaultExtractSeconds;
};

enum class ArchiverEnd : std::uint8_t {
  kEnded,           // it ran to its end (whatever its exit code)
  kStoppedByLimit,  // the file-size or the wall-clock limit stopped it
  kNotStarted,
};

using ArchiverRunner = std::function<ArchiverEnd(DoorSession& door, const ArchiverRun& run)>;

// The extraction settings of the door, read once when the viewer is wired in.
struct ExtractionSettings {
  std::uint64_t file_size_limit = kDefaultExtractLimitBytes;
  std::uint32_t time_limit_s = kDefaultExtractSeconds;
  std::string archiver_dir;  // host path; empty: "archivers" beside the door
  ArchiverRunner runner;     // empty: RunArchiver
};

// Runs one archiver through the launcher.
ArchiverEnd RunArchiver(DoorSession& door, const ArchiverRun& run);

}  // namespace kelvane
