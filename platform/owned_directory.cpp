#include "platform/owned_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <utility>

namespace platform {

namespace {

constexpr mode_t kPrivateMode = 0700;
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// How deep Empty goes into directories inside: each level holds one
// descriptor while it is emptied. The archivers extract without
// directories, so only a stray tree gets this deep.
constexpr int kMaxEmptyDepth = 64;
// How many names MakeUniquePrivate tries before it gives up.
constexpr int kUniqueAttempts = 100;
constexpr std::string_view kNameLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kUniqueLetters = 6;

// What stands under a name that could not be opened as a directory: a
// symlink (ELOOP; ENOTDIR for some kernels with O_DIRECTORY), or something
// that is no directory, or one that this user may not enter.
bool IsForeign(int error) {
  return error == ELOOP || error == ENOTDIR || error == EACCES || error == EPERM;
}

bool EmptyDescriptor(int dir_fd, int depth);

// Deletes the entry `name` of the directory, a directory with its contents.
bool DeleteEntry(int dir_fd, const std::string& name, int depth) {
  struct stat info {};
  if (fstatat(dir_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(info.st_mode)) return unlinkat(dir_fd, name.c_str(), 0) == 0 || errno == ENOENT;
  if (depth >= kMaxEmptyDepth) return false;
  const int inner = openat(dir_fd, name.c_str(), kDirectoryFlags);
  if (inner < 0) return false;
  const bool emptied = EmptyDescriptor(inner, depth + 1);
  close(inner);
  return emptied && (unlinkat(dir_fd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT);
}

std::vector<std::string> NamesIn(int dir_fd) {
  std::vector<std::string> names;
  // A descriptor of its own for the stream, so that reading it moves no
  // position the holder relies on.
  const int stream_fd = openat(dir_fd, ".", kDirectoryFlags);
  if (stream_fd < 0) return names;
  DIR* stream = fdopendir(stream_fd);
  if (stream == nullptr) {
    close(stream_fd);
    return names;
  }
  while (const dirent* entry = readdir(stream)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(stream);
  return names;
}

bool EmptyDescriptor(int dir_fd, int depth) {
  bool all = true;
  // The names are read first: entries deleted while a directory is read may
  // make it skip others.
  for (const std::string& name : NamesIn(dir_fd)) all = DeleteEntry(dir_fd, name, depth) && all;
  return all;
}

// Checks the directory just opened: this user's plain directory, mode 0700.
PrivateDirOutcome CheckPrivate(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return PrivateDirOutcome::kFailed;
  if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid()) return PrivateDirOutcome::kNotOwn;
  if ((info.st_mode & 07777) != kPrivateMode && fchmod(fd, kPrivateMode) != 0) return PrivateDirOutcome::kFailed;
  return PrivateDirOutcome::kReady;
}

}  // namespace

bool IsPlainEntryName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

OwnedDirectory::OwnedDirectory(int fd) : fd_(fd) {
  struct stat info {};
  if (fd_ >= 0 && fstat(fd_, &info) == 0) {
    device_ = info.st_dev;
    inode_ = info.st_ino;
  }
}

OwnedDirectory::~OwnedDirectory() {
  Close();
}

OwnedDirectory::OwnedDirectory(OwnedDirectory&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), device_(other.device_), inode_(other.inode_) {}

OwnedDirectory& OwnedDirectory::operator=(OwnedDirectory&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    device_ = other.device_;
    inode_ = other.inode_;
  }
  return *this;
}

void OwnedDirectory::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

OwnedDirectory OwnedDirectory::Open(const std::string& host_path) {
  if (host_path.empty()) return {};
  return OwnedDirectory(open(host_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

PrivateDirOutcome OwnedDirectory::MakePrivate(std::string_view name, OwnedDirectory& made) const {
  if (!valid() || !IsPlainEntryName(name)) return PrivateDirOutcome::kFailed;
  const std::string name_text(name);
  if (mkdirat(fd_, name_text.c_str(), kPrivateMode) != 0 && errno != EEXIST) return PrivateDirOutcome::kFailed;
  // Made or there: what counts is what the descriptor opened now is. Gone
  // again at once, it was taken away by someone else.
  const PrivateDirOutcome outcome = OpenPrivate(name, made);
  return outcome == PrivateDirOutcome::kMissing ? PrivateDirOutcome::kNotOwn : outcome;
}

PrivateDirOutcome OwnedDirectory::OpenPrivate(std::string_view name, OwnedDirectory& opened) const {
  if (!valid() || !IsPlainEntryName(name)) return PrivateDirOutcome::kFailed;
  const std::string name_text(name);
  OwnedDirectory candidate(openat(fd_, name_text.c_str(), kDirectoryFlags));
  if (!candidate.valid()) {
    if (errno == ENOENT) return PrivateDirOutcome::kMissing;
    return IsForeign(errno) ? PrivateDirOutcome::kNotOwn : PrivateDirOutcome::kFailed;
  }
  const PrivateDirOutcome outcome = CheckPrivate(candidate.fd_);
  if (outcome == PrivateDirOutcome::kReady) opened = std::move(candidate);
  return outcome;
}

bool OwnedDirectory::MakeUniquePrivate(std::string_view prefix, OwnedDirectory& made, std::string& name) const {
  if (!valid()) return false;
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<std::size_t> letter(0, kNameLetters.size() - 1);
  for (int attempt = 0; attempt < kUniqueAttempts; ++attempt) {
    std::string candidate(prefix);
    for (std::size_t i = 0; i < kUniqueLetters; ++i) candidate += kNameLetters[letter(random)];
    if (!IsPlainEntryName(candidate)) return false;
    if (mkdirat(fd_, candidate.c_str(), kPrivateMode) != 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    // Made by this process a moment ago; still only what the descriptor
    // opens counts (the name may have been taken over meanwhile).
    if (OpenPrivate(candidate, made) == PrivateDirOutcome::kReady) {
      name = std::move(candidate);
      return true;
    }
  }
  return false;
}

int OwnedDirectory::OpenForReading(std::string_view name) const {
  if (!valid() || !IsPlainEntryName(name)) {
    errno = ENOENT;
    return -1;
  }
  const std::string name_text(name);
  return openat(fd_, name_text.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

FileLook OwnedDirectory::LookAtFile(std::string_view name) const {
  const int fd = OpenForReading(name);
  if (fd < 0) return {errno == ENOENT ? FileKind::kMissing : FileKind::kOther, 0};
  FileLook look;
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
    look = {FileKind::kRegular, static_cast<std::uint64_t>(info.st_size)};
  close(fd);
  return look;
}

std::vector<std::string> OwnedDirectory::EntryNames() const {
  if (!valid()) return {};
  return NamesIn(fd_);
}

bool OwnedDirectory::Empty() const {
  return valid() && EmptyDescriptor(fd_, 0);
}

bool OwnedDirectory::RemoveHeld(std::string_view name, const OwnedDirectory& held) const {
  if (!valid() || !held.valid() || !IsPlainEntryName(name)) return false;
  const std::string name_text(name);
  struct stat info {};
  if (fstatat(fd_, name_text.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode) ||
      info.st_dev != held.device_ || info.st_ino != held.inode_) {
    return false;
  }
  held.Empty();
  // Should the name have been given to another directory just now, this
  // removes it only when it is empty.
  return unlinkat(fd_, name_text.c_str(), AT_REMOVEDIR) == 0;
}

std::string OwnedDirectory::Describe(std::string_view name) const {
  if (!valid() || !IsPlainEntryName(name)) return "nothing";
  const std::string name_text(name);
  struct stat info {};
  if (fstatat(fd_, name_text.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return "nothing";
  if (S_ISLNK(info.st_mode)) return "a symlink";
  if (S_ISREG(info.st_mode)) return "a file";
  if (S_ISFIFO(info.st_mode)) return "a FIFO";
  if (S_ISSOCK(info.st_mode)) return "a socket";
  if (!S_ISDIR(info.st_mode)) return "a device";
  if (info.st_uid != geteuid()) return "a directory of user " + std::to_string(info.st_uid);
  return "a directory of this user";
}

std::string OwnedDirectory::ReachPath() const {
  return "/proc/self/fd/" + std::to_string(fd_);
}

}  // namespace platform
