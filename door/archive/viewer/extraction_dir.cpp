/*
 * Names, prepares, searches and removes the directories that hold extracted entries.
 * PrepareExtractionDir checks the node's directory before the level's directory inside it and
 * hands back an empty one; after the archiver has run, FindExtractedFile looks for its file there.
 * Both work on host paths, which must lead to the same places as the DOS names from
 * NodeExtractionDir and LevelExtractionDir. Type and owner of a directory are checked with lstat,
 * so that a symlink is seen as itself.
 */
#include "door/archive/viewer/extraction_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "door/session/text/text_helpers.h"
#include "platform/dos_path.h"

namespace kelvane {
namespace {

constexpr mode_t kPrivateDirMode = 0700;

// Makes sure `host_dir` is a private directory of this user, creating it
// when it is missing.
bool EnsurePrivateDir(const std::string& host_dir) {
  struct stat info {};
  if (lstat(host_dir.c_str(), &info) != 0) {
    if (errno != ENOENT) return false;
    if (mkdir(host_dir.c_str(), kPrivateDirMode) != 0 && errno != EEXIST) return false;
    // Looked at again even after mkdir, since EEXIST means that someone else may have made it, and
    // the checks below need its real type, owner and mode.
    if (lstat(host_dir.c_str(), &info) != 0) return false;
  }
  if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid()) return false;
  // Covers an older directory, 0755 for example, and the set-id and sticky bits as well, which
  // 07777 includes.
  if ((info.st_mode & 07777) != kPrivateDirMode && chmod(host_dir.c_str(), kPrivateDirMode) != 0) return false;
  return true;
}

// The host path of the node's directory, as the resolver names a new file
// there (an existing one of another case is used as it is).
std::optional<std::string> NodeHostDir(const DoorSession& door) {
  const platform::ResolvedPath resolved = platform::ResolveDosPath(NodeExtractionDir(door), platform::PathUse::kCreate);
  if (!resolved.ok()) return std::nullopt;
  return resolved.host_path;
}

// Opens `name` in the directory without following a symlink or waiting on
// a FIFO; -1 when it cannot be opened so.
int OpenInDirectory(int dir_fd, const std::string& name) {
  return openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

bool IsAcceptableFile(int fd, std::uint64_t max_bytes) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // The size must be below the limit: with 64 << 20 the largest file taken has 67108863 bytes, and
  // one that fills the limit, perhaps cut off there, is refused.
  return max_bytes == 0 || static_cast<std::uint64_t>(info.st_size) < max_bytes;
}

}  // namespace

std::string NodeExtractionDir(const DoorSession& door) {
  return door.paths.TempDir + "KVL" + IntToStr(door.switches.node_number);
}

std::string LevelExtractionDir(const DoorSession& door, std::uint16_t level) {
  return NodeExtractionDir(door) + "\\" + IntToStr(level);
}

std::optional<std::string> PrepareExtractionDir(const DoorSession& door, std::uint16_t level) {
  const std::optional<std::string> node_dir = NodeHostDir(door);
  if (!node_dir || !EnsurePrivateDir(*node_dir)) return std::nullopt;
  const std::string level_dir = *node_dir + "/" + IntToStr(level);
  if (!EnsurePrivateDir(level_dir)) return std::nullopt;
  EmptyDirectory(level_dir);
  return level_dir;
}

void EmptyDirectory(const std::string& host_dir) {
  std::error_code error;
  // A directory that cannot be opened sets error and ends the loop at once; a failed removal goes
  // to its own error code and does not stop the rest.
  for (std::filesystem::directory_iterator it(host_dir, error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    std::filesystem::remove_all(it->path(), ignored);
  }
}

std::optional<std::string> FindExtractedFile(const std::string& host_dir, std::string_view name,
                                             std::uint64_t max_bytes) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) return std::nullopt;
  const int dir_fd = open(host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir_fd < 0) return std::nullopt;
  std::optional<std::string> found;
  std::string candidate(name);
  int fd = OpenInDirectory(dir_fd, candidate);
  // Only a missing name starts the search; a symlink under the exact name fails with another error
  // and gives none.
  if (fd < 0 && errno == ENOENT) {
    // The archiver may have written the name in another case.
    if (DIR* listing = fdopendir(fcntl(dir_fd, F_DUPFD_CLOEXEC, 0)); listing != nullptr) {
      while (const dirent* entry = readdir(listing)) {
        if (platform::SameNameIgnoringCase(entry->d_name, name)) {
          candidate = entry->d_name;
          fd = OpenInDirectory(dir_fd, candidate);
          break;
        }
      }
      // This also closes the descriptor below the listing, which is a duplicate, so dir_fd stays
      // open.
      closedir(listing);
    }
  }
  if (fd >= 0) {
    if (IsAcceptableFile(fd, max_bytes)) found = candidate;
    close(fd);
  }
  close(dir_fd);
  return found;
}

void RemoveNodeExtractionDir(const DoorSession& door) {
  const platform::ResolvedPath resolved = platform::ResolveDosPath(NodeExtractionDir(door));
  if (!resolved.ok()) return;
  struct stat info {};
  if (lstat(resolved.host_path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) return;
  std::error_code ignored;
  std::filesystem::remove_all(resolved.host_path, ignored);
}

}  // namespace kelvane
