#include "platform/dos_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/dos_path.h"

namespace platform {

namespace {

// Writes every byte: at the file's position, or (`at_offsets`) from offset 0
// on whatever the position; a short write is kWriteFault.
DosError WriteAll(int fd, std::span<const std::uint8_t> bytes, bool at_offsets) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = at_offsets ? ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done))
                                   : ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return DosErrorFromErrno(errno, FileOperation::kWrite);
    if (put == 0) return DosError::kWriteFault;
    done += static_cast<std::size_t>(put);
  }
  return DosError::kNone;
}

}  // namespace

DosFile::DosFile(DosFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      memory_(std::exchange(other.memory_, std::nullopt)),
      memory_position_(other.memory_position_),
      size_when_opened_(other.size_when_opened_),
      host_path_(std::move(other.host_path_)),
      dos_path_(std::move(other.dos_path_)) {}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    memory_ = std::exchange(other.memory_, std::nullopt);
    memory_position_ = other.memory_position_;
    size_when_opened_ = other.size_when_opened_;
    host_path_ = std::move(other.host_path_);
    dos_path_ = std::move(other.dos_path_);
  }
  return *this;
}

DosFile::~DosFile() {
  if (fd_ >= 0) ::close(fd_);
}

DosError DosFile::Open(const DriveMap& drives, std::string_view dos_path, int flags, bool create, DosFile& file) {
  // An existing file named by its exact path needs no lookup first: the open
  // itself finds it, and only a miss takes the case-blind walk.
  DosError error = DosError::kFileNotFound;
  if (!create) {
    if (std::optional<std::string> exact = ExactHostPath(drives, dos_path)) {
      error = OpenResolved({std::move(*exact), DosError::kNone}, flags, file);
    }
  }
  if (error == DosError::kFileNotFound || error == DosError::kPathNotFound) {
    error = OpenResolved(ResolveDosPath(drives, dos_path, create ? PathUse::kCreate : PathUse::kExisting), flags, file);
  }
  file.dos_path_ = std::string(dos_path);
  return error;
}

DosError DosFile::OpenResolved(const ResolvedPath& resolved, int flags, DosFile& file) {
  if (file.fd_ >= 0) {
    ::close(file.fd_);
    file.fd_ = -1;
  }
  file.memory_.reset();
  // Named in messages by its host path, unless Open names it as the program did.
  file.dos_path_ = resolved.host_path;
  if (!resolved.ok()) return resolved.error;
  const int fd = ::open(resolved.host_path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return DosErrorFromErrno(errno, FileOperation::kOpen);
  struct stat info {};
  const bool known = fstat(fd, &info) == 0;
  if (known && S_ISDIR(info.st_mode)) {
    ::close(fd);
    return DosError::kAccessDenied;
  }
  file.fd_ = fd;
  file.size_when_opened_.reset();
  if (known && S_ISREG(info.st_mode) && info.st_size >= 0) {
    file.size_when_opened_ = static_cast<std::uint64_t>(info.st_size);
  }
  file.host_path_ = resolved.host_path;
  return DosError::kNone;
}

DosError DosFile::OpenForReading(const DriveMap& drives, std::string_view dos_path, DosFile& file) {
  return Open(drives, dos_path, O_RDONLY, false, file);
}

DosError DosFile::OpenForUpdate(const DriveMap& drives, std::string_view dos_path, DosFile& file) {
  return Open(drives, dos_path, O_RDWR, false, file);
}

DosError DosFile::Create(const DriveMap& drives, std::string_view dos_path, DosFile& file) {
  return Open(drives, dos_path, O_WRONLY | O_CREAT | O_TRUNC, true, file);
}

DosError DosFile::OpenForReading(std::string_view dos_path, DosFile& file) {
  return OpenForReading(ProgramDrives(), dos_path, file);
}

DosError DosFile::OpenForUpdate(std::string_view dos_path, DosFile& file) {
  return OpenForUpdate(ProgramDrives(), dos_path, file);
}

DosError DosFile::Create(std::string_view dos_path, DosFile& file) {
  return Create(ProgramDrives(), dos_path, file);
}

DosError DosFile::OpenForReading(const ResolvedPath& path, DosFile& file) {
  return OpenResolved(path, O_RDONLY, file);
}

DosError DosFile::Create(const ResolvedPath& path, DosFile& file) {
  return OpenResolved(path, O_WRONLY | O_CREAT | O_TRUNC, file);
}

DosFile DosFile::InMemory(std::span<const std::uint8_t> bytes, std::string_view dos_path) {
  DosFile file;
  file.memory_ = bytes;
  file.size_when_opened_ = bytes.size();
  file.host_path_ = std::string(dos_path);
  file.dos_path_ = std::string(dos_path);
  return file;
}

DosError DosFile::Read(std::span<std::uint8_t> buffer, std::size_t& count) {
  return ReadInto(buffer, count, std::nullopt);
}

DosError DosFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer, std::size_t& count) {
  count = 0;
  if (offset > static_cast<std::uint64_t>(INT64_MAX) - buffer.size()) return DosError::kSeekError;
  return ReadInto(buffer, count, offset);
}

DosError DosFile::ReadInto(std::span<std::uint8_t> buffer, std::size_t& count, std::optional<std::uint64_t> offset) {
  count = 0;
  if (memory_) {
    const std::uint64_t from = offset.value_or(memory_position_);
    if (from < memory_->size()) {
      count = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), memory_->size() - from));
      std::copy_n(memory_->begin() + static_cast<std::ptrdiff_t>(from), count, buffer.begin());
    }
    if (!offset) memory_position_ = from + count;
    return DosError::kNone;
  }
  if (fd_ < 0) return DosError::kFileNotOpen;
  while (count < buffer.size()) {
    std::uint8_t* const into = buffer.data() + count;
    const std::size_t want = buffer.size() - count;
    const ssize_t got =
        offset ? ::pread(fd_, into, want, static_cast<off_t>(*offset + count)) : ::read(fd_, into, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      return DosErrorFromErrno(errno, FileOperation::kRead);
    }
    if (got == 0) break;
    count += static_cast<std::size_t>(got);
  }
  return DosError::kNone;
}

DosError DosFile::ReadExactly(std::span<std::uint8_t> buffer) {
  std::size_t count = 0;
  if (const DosError error = Read(buffer, count); error != DosError::kNone) return error;
  return count == buffer.size() ? DosError::kNone : DosError::kReadFault;
}

DosError DosFile::Write(std::span<const std::uint8_t> bytes) {
  if (memory_) return DosError::kAccessDenied;
  if (fd_ < 0) return DosError::kFileNotOpen;
  return WriteAll(fd_, bytes, /*at_offsets=*/false);
}

DosError DosFile::Seek(std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) return DosError::kSeekError;
  if (memory_) {
    memory_position_ = offset;
    return DosError::kNone;
  }
  if (fd_ < 0) return DosError::kFileNotOpen;
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return DosErrorFromErrno(errno, FileOperation::kSeek);
  return DosError::kNone;
}

DosError DosFile::Size(std::uint64_t& size) const {
  size = 0;
  if (memory_) {
    size = memory_->size();
    return DosError::kNone;
  }
  if (fd_ < 0) return DosError::kFileNotOpen;
  struct stat info {};
  if (fstat(fd_, &info) != 0) return DosErrorFromErrno(errno, FileOperation::kRead);
  size = static_cast<std::uint64_t>(info.st_size);
  return DosError::kNone;
}

DosError DosFile::ModifiedTime(FileTime& time) const {
  time = {};
  if (memory_) return DosError::kNone;
  if (fd_ < 0) return DosError::kFileNotOpen;
  struct stat info {};
  if (fstat(fd_, &info) != 0) return DosErrorFromErrno(errno, FileOperation::kRead);
  time = FileTime(std::chrono::duration_cast<FileTime::duration>(std::chrono::seconds(info.st_mtim.tv_sec) +
                                                                 std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
  return DosError::kNone;
}

DosError DosFile::Close() {
  memory_.reset();
  if (fd_ < 0) return DosError::kNone;
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0 && errno != EINTR) return DosErrorFromErrno(errno, FileOperation::kClose);
  return DosError::kNone;
}

DosError DosFile::ReadToEnd(std::string& contents, std::size_t max_bytes) {
  std::uint8_t chunk[8192];
  for (std::size_t taken = 0; taken < max_bytes;) {
    std::size_t count = 0;
    const std::size_t want = std::min(sizeof chunk, max_bytes - taken);
    if (const DosError error = Read({chunk, want}, count); error != DosError::kNone) return error;
    if (count == 0) break;
    contents.append(reinterpret_cast<const char*>(chunk), count);
    taken += count;
  }
  return DosError::kNone;
}

DosError ReadWholeFile(std::string_view dos_path, std::string& contents, std::size_t max_bytes) {
  return ReadWholeFile(ProgramDrives(), dos_path, contents, max_bytes);
}

DosError ReadWholeFile(const DriveMap& drives, std::string_view dos_path, std::string& contents,
                       std::size_t max_bytes) {
  contents.clear();
  DosFile file;
  if (const DosError error = DosFile::OpenForReading(drives, dos_path, file); error != DosError::kNone) return error;
  if (const DosError error = file.ReadToEnd(contents, max_bytes); error != DosError::kNone) return error;
  return file.Close();
}

namespace {

// Moves the content's time stamp on to `at_least` when the clock has not
// reached it yet.
DosError StampAtLeast(int fd, const std::optional<FileTime>& at_least) {
  if (!at_least || std::chrono::system_clock::now() >= *at_least) return DosError::kNone;
  const auto since_epoch = std::chrono::duration_cast<std::chrono::nanoseconds>(at_least->time_since_epoch());
  timespec times[2] = {{0, UTIME_NOW}, {}};
  times[1].tv_sec = static_cast<time_t>(since_epoch.count() / 1000000000);
  times[1].tv_nsec = static_cast<long>(since_epoch.count() % 1000000000);
  if (futimens(fd, times) != 0) return DosErrorFromErrno(errno, FileOperation::kWrite);
  return DosError::kNone;
}

// The end of every write of a replacement, after the bytes went out with
// `error`: the time stamp, the flush to the disk and the close, each only
// while nothing failed before it (the close always). The first failure.
DosError StampFlushAndClose(int fd, DosError error, const ReplaceOptions& options) {
  if (error == DosError::kNone) error = StampAtLeast(fd, options.modified_at_least);
  if (error == DosError::kNone && fsync(fd) != 0) error = DosErrorFromErrno(errno, FileOperation::kWrite);
  if (::close(fd) != 0 && error == DosError::kNone) error = DosErrorFromErrno(errno, FileOperation::kClose);
  return error;
}

// Writes the file over in place: from its start, cut to the new length,
// flushed. Used where the directory takes no temporary file.
// Keeps the errno of a failure where the options ask for it.
DosError Noted(const ReplaceOptions& options, DosError error, int host_errno) {
  if (error != DosError::kNone && options.failure_errno != nullptr) *options.failure_errno = host_errno;
  return error;
}

DosError WriteInPlace(const std::string& host_path, std::span<const std::uint8_t> bytes,
                      const ReplaceOptions& options) {
  const int create = options.only_if_present ? 0 : O_CREAT;
  const int fd = ::open(host_path.c_str(), O_WRONLY | create | O_CLOEXEC, 0666);
  if (fd < 0 && options.only_if_present && errno == ENOENT) return DosError::kFileNotFound;
  if (fd < 0) return Noted(options, DosErrorFromErrno(errno, FileOperation::kOpen), errno);
  errno = 0;  // a write that takes nothing leaves none
  DosError error = WriteAll(fd, bytes, /*at_offsets=*/true);
  if (error == DosError::kNone && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
    error = DosErrorFromErrno(errno, FileOperation::kWrite);
  }
  if (error != DosError::kNone) {
    const int failure = errno;
    return Noted(options, StampFlushAndClose(fd, error, options), failure);
  }
  error = StampFlushAndClose(fd, error, options);
  return Noted(options, error, errno);
}

// Swaps what two names in one file system point at, in one step: -1 with
// errno set when it fails (ENOENT when either is gone, EINVAL where the file
// system cannot swap).
int ExchangeNames(const std::string& a, const std::string& b) {
  return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE));
}

// The directory refuses a new entry (or a rename over a file of another
// user in a sticky directory), where the file itself may still be written.
bool DirectoryRefuses(int host_errno) {
  return host_errno == EACCES || host_errno == EPERM;
}

// Where a replacement of `host_path` writes: the file itself, or the file a
// link points at (the link stays), and its directory and name.
struct ReplacementPlace {
  std::string path;
  std::string directory;  // with its closing "/"; empty for the current directory
  std::string name;
  bool dangling_link = false;  // a link to nothing yet: written through, which creates its file
};

ReplacementPlace PlaceOf(const std::string& host_path) {
  ReplacementPlace place;
  place.path = host_path;
  struct stat link_info {};
  if (lstat(host_path.c_str(), &link_info) == 0 && S_ISLNK(link_info.st_mode)) {
    char* real = realpath(host_path.c_str(), nullptr);
    if (real == nullptr) {
      place.dangling_link = true;
    } else {
      place.path = real;
      std::free(real);
    }
  }
  const std::size_t slash = place.path.find_last_of('/');
  place.directory = slash == std::string::npos ? std::string() : place.path.substr(0, slash + 1);
  place.name = slash == std::string::npos ? place.path : place.path.substr(slash + 1);
  return place;
}

constexpr std::size_t kTemporarySuffixLength = 6;  // what mkstemp puts in place of XXXXXX

// Whether a directory entry is named as the temporary files of a
// replacement of `name` are: "." + name + "." + six letters or digits.
bool IsTemporaryOf(std::string_view entry, std::string_view name) {
  if (entry.size() != 1 + name.size() + 1 + kTemporarySuffixLength || entry.front() != '.') return false;
  if (!SameNameIgnoringCase(entry.substr(1, name.size()), name) || entry[1 + name.size()] != '.') return false;
  for (const char c : entry.substr(entry.size() - kTemporarySuffixLength)) {
    const bool letter_or_digit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letter_or_digit) return false;
  }
  return true;
}

// The temporary file a replacement writes, created beside its place and
// locked (flock) for as long as `lock_fd` stays open: a replacement in
// progress is never taken for a stale one. The descriptor to write, or -1
// with errno set.
int MakeLockedTemporary(const ReplacementPlace& place, std::string& temporary, int& lock_fd) {
  // A clean-up may come between the creation and the lock and remove the
  // file: then the name no longer leads to it, and another is made.
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::string pattern_text = place.directory + "." + place.name + ".XXXXXX";
    std::vector<char> pattern(pattern_text.begin(), pattern_text.end());
    pattern.push_back('\0');
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return -1;
    temporary.assign(pattern.data());
    lock_fd = ::dup(fd);
    struct stat by_fd {};
    struct stat by_name {};
    if (lock_fd >= 0 && flock(lock_fd, LOCK_EX) == 0 && fstat(fd, &by_fd) == 0 &&
        lstat(temporary.c_str(), &by_name) == 0 && by_fd.st_ino == by_name.st_ino && by_fd.st_dev == by_name.st_dev) {
      return fd;
    }
    const int failure = errno;
    if (lock_fd >= 0) ::close(lock_fd);
    ::close(fd);
    if (lock_fd < 0) {
      errno = failure;
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
}

// Removes one temporary file unless it is a link or not a plain file, or a
// replacement in progress holds its lock.
bool RemoveIfStale(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat by_fd {};
  struct stat by_name {};
  const bool stale = fstat(fd, &by_fd) == 0 && S_ISREG(by_fd.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                     lstat(path.c_str(), &by_name) == 0 && by_fd.st_ino == by_name.st_ino &&
                     by_fd.st_dev == by_name.st_dev;
  const bool removed = stale && ::unlink(path.c_str()) == 0;
  ::close(fd);
  return removed;
}

}  // namespace

DosError ReplaceFileAtomically(const DriveMap& drives, std::string_view dos_path, std::span<const std::uint8_t> bytes,
                               const ReplaceOptions& options) {
  return ReplaceFileAtomically(ResolveDosPath(drives, dos_path, PathUse::kCreate), bytes, options);
}

DosError ReplaceFileAtomically(std::string_view dos_path, std::span<const std::uint8_t> bytes,
                               const ReplaceOptions& options) {
  return ReplaceFileAtomically(ProgramDrives(), dos_path, bytes, options);
}

DosError ReplaceFileAtomically(const ResolvedPath& target, std::span<const std::uint8_t> bytes,
                               const ReplaceOptions& options) {
  if (!target.ok()) return target.error;
  const ReplacementPlace place = PlaceOf(target.host_path);
  if (place.dangling_link) return WriteInPlace(place.path, bytes, options);
  const std::string& path = place.path;
  struct stat old_info {};
  const bool exists = stat(path.c_str(), &old_info) == 0;
  if (options.only_if_present && !exists) return DosError::kFileNotFound;
  // A directory in the file's place is never replaced (a swap of names would
  // take it away).
  if (exists && S_ISDIR(old_info.st_mode)) return DosError::kAccessDenied;

  std::string temporary;
  int lock_fd = -1;
  const int fd = MakeLockedTemporary(place, temporary, lock_fd);
  if (fd < 0) {
    if (exists && DirectoryRefuses(errno)) return WriteInPlace(path, bytes, options);
    return Noted(options, DosErrorFromErrno(errno, FileOperation::kOpen), errno);
  }

  // Keep the permission bits of the file being replaced, and its owner and
  // group as far as the process may give them away (root may; another user
  // may at least keep a group it belongs to); a new file gets the usual bits
  // for a data file under the user's umask.
  mode_t mode = 0666;
  if (exists) {
    mode = old_info.st_mode & 07777;
    if (fchown(fd, old_info.st_uid, old_info.st_gid) != 0) {
      [[maybe_unused]] const int group_only = fchown(fd, static_cast<uid_t>(-1), old_info.st_gid);
    }
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode &= ~mask;
  }

  errno = 0;  // a write that takes nothing leaves none
  DosError error = WriteAll(fd, bytes, /*at_offsets=*/false);
  if (error == DosError::kNone && fchmod(fd, mode) != 0) error = DosErrorFromErrno(errno, FileOperation::kWrite);
  int failure = errno;
  if (error == DosError::kNone) {
    // A full disk may show only now, when the data goes out.
    error = StampFlushAndClose(fd, error, options);
    failure = errno;
  } else {
    // The write's failure is the one to report; the temporary goes below.
    IgnoreDosError(StampFlushAndClose(fd, error, options));
  }
  if (error != DosError::kNone) {
    ::unlink(temporary.c_str());
    ::close(lock_fd);
    return Noted(options, error, failure);
  }
  int renamed = 0;
  int rename_errno = 0;
  if (options.only_if_present) {
    // Swapping the two names fails when the file is gone, where a rename
    // would make it anew; the old content then goes with the temporary name.
    renamed = ExchangeNames(temporary, path);
    rename_errno = errno;
    if (renamed != 0 && rename_errno == ENOENT) {
      ::unlink(temporary.c_str());
      ::close(lock_fd);
      return DosError::kFileNotFound;
    }
    if (renamed == 0) {
      ::unlink(temporary.c_str());
      ::close(lock_fd);
      return DosError::kNone;
    }
    // A file system that cannot swap names: one look just before the rename.
    if (rename_errno == EINVAL) {
      struct stat still {};
      if (stat(path.c_str(), &still) != 0) {
        ::unlink(temporary.c_str());
        ::close(lock_fd);
        return DosError::kFileNotFound;
      }
      renamed = std::rename(temporary.c_str(), path.c_str());
      rename_errno = errno;
    }
  } else {
    renamed = std::rename(temporary.c_str(), path.c_str());
    rename_errno = errno;
  }
  if (renamed != 0) ::unlink(temporary.c_str());
  // The lock goes with the temporary name: a start that cleans up meanwhile
  // leaves the file alone.
  ::close(lock_fd);
  if (renamed != 0) {
    if (exists && DirectoryRefuses(rename_errno)) return WriteInPlace(path, bytes, options);
    return Noted(options, DosErrorFromErrno(rename_errno, FileOperation::kRename), rename_errno);
  }
  return DosError::kNone;
}

std::size_t RemoveStaleReplacements(const DriveMap& drives, std::string_view dos_path) {
  return RemoveStaleReplacements(ResolveDosPath(drives, dos_path, PathUse::kCreate));
}

std::size_t RemoveStaleReplacements(std::string_view dos_path) {
  return RemoveStaleReplacements(ProgramDrives(), dos_path);
}

std::size_t RemoveStaleReplacements(const ResolvedPath& target) {
  if (!target.ok()) return 0;
  const ReplacementPlace place = PlaceOf(target.host_path);
  DIR* stream = opendir(place.directory.empty() ? "." : place.directory.c_str());
  if (stream == nullptr) return 0;
  std::vector<std::string> stale;
  while (const dirent* entry = readdir(stream)) {
    if (IsTemporaryOf(entry->d_name, place.name)) stale.emplace_back(entry->d_name);
  }
  closedir(stream);
  std::size_t removed = 0;
  for (const std::string& name : stale) {
    if (RemoveIfStale(place.directory + name)) ++removed;
  }
  return removed;
}

DosError DeleteDosFile(const DriveMap& drives, std::string_view dos_path) {
  return DeleteDosFile(ResolveDosPath(drives, dos_path, PathUse::kExisting));
}

DosError DeleteDosFile(std::string_view dos_path) {
  return DeleteDosFile(ProgramDrives(), dos_path);
}

DosError DeleteDosFile(const ResolvedPath& resolved) {
  if (!resolved.ok()) return resolved.error;
  if (::unlink(resolved.host_path.c_str()) != 0) return DosErrorFromErrno(errno, FileOperation::kDelete);
  return DosError::kNone;
}

bool DosFileExists(const DriveMap& drives, std::string_view dos_path) {
  return ResolveDosPath(drives, dos_path, PathUse::kExisting).ok();
}

bool DosFileExists(std::string_view dos_path) {
  return DosFileExists(ProgramDrives(), dos_path);
}

bool FileGone(const ResolvedPath& path) {
  struct stat info {};
  return ::stat(path.host_path.c_str(), &info) != 0 && errno == ENOENT;
}

}  // namespace platform
