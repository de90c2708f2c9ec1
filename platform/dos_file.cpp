#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
      size_when_opened_(other.size_when_opened_),
      host_path_(std::move(other.host_path_)),
      dos_path_(std::move(other.dos_path_)) {}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_when_opened_ = other.size_when_opened_;
    host_path_ = std::move(other.host_path_);
    dos_path_ = std::move(other.dos_path_);
  }
  return *this;
}

DosFile::~DosFile() {
  if (fd_ >= 0) ::close(fd_);
}

DosError DosFile::Open(std::string_view dos_path, int flags, bool create, DosFile& file) {
  // An existing file named by its exact path needs no lookup first: the open
  // itself finds it, and only a miss takes the case-blind walk.
  DosError error = DosError::kFileNotFound;
  if (!create) {
    if (std::optional<std::string> exact = ExactHostPath(dos_path)) {
      error = OpenResolved({std::move(*exact), DosError::kNone}, flags, file);
    }
  }
  if (error == DosError::kFileNotFound || error == DosError::kPathNotFound) {
    error = OpenResolved(ResolveDosPath(dos_path, create ? PathUse::kCreate : PathUse::kExisting), flags, file);
  }
  file.dos_path_ = std::string(dos_path);
  return error;
}

DosError DosFile::OpenResolved(const ResolvedPath& resolved, int flags, DosFile& file) {
  if (file.fd_ >= 0) {
    ::close(file.fd_);
    file.fd_ = -1;
  }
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

DosError DosFile::OpenForReading(std::string_view dos_path, DosFile& file) {
  return Open(dos_path, O_RDONLY, false, file);
}

DosError DosFile::OpenForUpdate(std::string_view dos_path, DosFile& file) {
  return Open(dos_path, O_RDWR, false, file);
}

DosError DosFile::Create(std::string_view dos_path, DosFile& file) {
  return Open(dos_path, O_WRONLY | O_CREAT | O_TRUNC, true, file);
}

DosError DosFile::OpenForReading(const ResolvedPath& path, DosFile& file) {
  return OpenResolved(path, O_RDONLY, file);
}

DosError DosFile::Create(const ResolvedPath& path, DosFile& file) {
  return OpenResolved(path, O_WRONLY | O_CREAT | O_TRUNC, file);
}

DosError DosFile::Read(std::span<std::uint8_t> buffer, std::size_t& count) {
  count = 0;
  if (fd_ < 0) return DosError::kFileNotOpen;
  while (count < buffer.size()) {
    const ssize_t got = ::read(fd_, buffer.data() + count, buffer.size() - count);
    if (got < 0) {
      if (errno == EINTR) continue;
      return DosErrorFromErrno(errno, FileOperation::kRead);
    }
    if (got == 0) break;
    count += static_cast<std::size_t>(got);
  }
  return DosError::kNone;
}

DosError DosFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer, std::size_t& count) {
  count = 0;
  if (fd_ < 0) return DosError::kFileNotOpen;
  if (offset > static_cast<std::uint64_t>(INT64_MAX) - buffer.size()) return DosError::kSeekError;
  while (count < buffer.size()) {
    const ssize_t got = ::pread(fd_, buffer.data() + count, buffer.size() - count, static_cast<off_t>(offset + count));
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
  if (fd_ < 0) return DosError::kFileNotOpen;
  return WriteAll(fd_, bytes, /*at_offsets=*/false);
}

DosError DosFile::Seek(std::uint64_t offset) {
  if (fd_ < 0) return DosError::kFileNotOpen;
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) return DosError::kSeekError;
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return DosErrorFromErrno(errno, FileOperation::kSeek);
  return DosError::kNone;
}

DosError DosFile::Size(std::uint64_t& size) const {
  size = 0;
  if (fd_ < 0) return DosError::kFileNotOpen;
  struct stat info {};
  if (fstat(fd_, &info) != 0) return DosErrorFromErrno(errno, FileOperation::kRead);
  size = static_cast<std::uint64_t>(info.st_size);
  return DosError::kNone;
}

DosError DosFile::ModifiedTime(FileTime& time) const {
  time = {};
  if (fd_ < 0) return DosError::kFileNotOpen;
  struct stat info {};
  if (fstat(fd_, &info) != 0) return DosErrorFromErrno(errno, FileOperation::kRead);
  time = FileTime(std::chrono::duration_cast<FileTime::duration>(std::chrono::seconds(info.st_mtim.tv_sec) +
                                                                 std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
  return DosError::kNone;
}

DosError DosFile::Close() {
  if (fd_ < 0) return DosError::kNone;
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0 && errno != EINTR) return DosErrorFromErrno(errno, FileOperation::kClose);
  return DosError::kNone;
}

DosError ReadWholeFile(std::string_view dos_path, std::string& contents, std::size_t max_bytes) {
  contents.clear();
  DosFile file;
  if (const DosError error = DosFile::OpenForReading(dos_path, file); error != DosError::kNone) return error;
  std::uint8_t chunk[8192];
  while (contents.size() < max_bytes) {
    std::size_t count = 0;
    const std::size_t want = std::min(sizeof chunk, max_bytes - contents.size());
    if (const DosError error = file.Read({chunk, want}, count); error != DosError::kNone) return error;
    if (count == 0) break;
    contents.append(reinterpret_cast<const char*>(chunk), count);
  }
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

// Writes the file over in place: from its start, cut to the new length,
// flushed. Used where the directory takes no temporary file.
DosError WriteInPlace(const std::string& host_path, std::span<const std::uint8_t> bytes,
                      const ReplaceOptions& options) {
  const int fd = ::open(host_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return DosErrorFromErrno(errno, FileOperation::kOpen);
  DosError error = WriteAll(fd, bytes, /*at_offsets=*/true);
  if (error == DosError::kNone && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
    error = DosErrorFromErrno(errno, FileOperation::kWrite);
  }
  if (error == DosError::kNone) error = StampAtLeast(fd, options.modified_at_least);
  if (error == DosError::kNone && fsync(fd) != 0) error = DosErrorFromErrno(errno, FileOperation::kWrite);
  if (::close(fd) != 0 && error == DosError::kNone) error = DosErrorFromErrno(errno, FileOperation::kClose);
  return error;
}

// The directory refuses a new entry (or a rename over a file of another
// user in a sticky directory), where the file itself may still be written.
bool DirectoryRefuses(int host_errno) {
  return host_errno == EACCES || host_errno == EPERM;
}

}  // namespace

DosError ReplaceFileAtomically(std::string_view dos_path, std::span<const std::uint8_t> bytes,
                               const ReplaceOptions& options) {
  return ReplaceFileAtomically(ResolveDosPath(dos_path, PathUse::kCreate), bytes, options);
}

DosError ReplaceFileAtomically(const ResolvedPath& target, std::span<const std::uint8_t> bytes,
                               const ReplaceOptions& options) {
  if (!target.ok()) return target.error;
  std::string path = target.host_path;
  struct stat link_info {};
  if (lstat(path.c_str(), &link_info) == 0 && S_ISLNK(link_info.st_mode)) {
    // The link stays; the file it points at gets the new content. A link to
    // nothing yet is written through, which creates its file.
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return WriteInPlace(path, bytes, options);
    path = real;
    std::free(real);
  }
  struct stat old_info {};
  const bool exists = stat(path.c_str(), &old_info) == 0;

  const std::size_t slash = path.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temporary = (slash == std::string::npos ? std::string() : directory) + "." + name + ".XXXXXX";
  std::vector<char> pattern(temporary.begin(), temporary.end());
  pattern.push_back('\0');
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    if (exists && DirectoryRefuses(errno)) return WriteInPlace(path, bytes, options);
    return DosErrorFromErrno(errno, FileOperation::kOpen);
  }
  temporary.assign(pattern.data());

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

  DosError error = WriteAll(fd, bytes, /*at_offsets=*/false);
  if (error == DosError::kNone && fchmod(fd, mode) != 0) error = DosErrorFromErrno(errno, FileOperation::kWrite);
  if (error == DosError::kNone) error = StampAtLeast(fd, options.modified_at_least);
  if (error == DosError::kNone && fsync(fd) != 0) error = DosErrorFromErrno(errno, FileOperation::kWrite);
  if (::close(fd) != 0 && error == DosError::kNone) error = DosErrorFromErrno(errno, FileOperation::kClose);
  if (error != DosError::kNone) {
    ::unlink(temporary.c_str());
    return error;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const int rename_errno = errno;
    ::unlink(temporary.c_str());
    if (exists && DirectoryRefuses(rename_errno)) return WriteInPlace(path, bytes, options);
    return DosErrorFromErrno(rename_errno, FileOperation::kRename);
  }
  return DosError::kNone;
}

DosError DeleteDosFile(std::string_view dos_path) {
  return DeleteDosFile(ResolveDosPath(dos_path, PathUse::kExisting));
}

DosError DeleteDosFile(const ResolvedPath& resolved) {
  if (!resolved.ok()) return resolved.error;
  if (::unlink(resolved.host_path.c_str()) != 0) return DosErrorFromErrno(errno, FileOperation::kDelete);
  return DosError::kNone;
}

bool DosFileExists(std::string_view dos_path) {
  return ResolveDosPath(dos_path, PathUse::kExisting).ok();
}

}  // namespace platform
