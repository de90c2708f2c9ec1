#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/dos_path.h"

namespace platform {

DosFile::DosFile(DosFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      host_path_(std::move(other.host_path_)),
      dos_path_(std::move(other.dos_path_)) {}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    host_path_ = std::move(other.host_path_);
    dos_path_ = std::move(other.dos_path_);
  }
  return *this;
}

DosFile::~DosFile() {
  if (fd_ >= 0) ::close(fd_);
}

DosError DosFile::Open(std::string_view dos_path, int flags, bool create, DosFile& file) {
  if (file.fd_ >= 0) {
    ::close(file.fd_);
    file.fd_ = -1;
  }
  file.dos_path_ = std::string(dos_path);
  const ResolvedPath resolved = ResolveDosPath(dos_path, create ? PathUse::kCreate : PathUse::kExisting);
  if (!resolved.ok()) return resolved.error;
  const int fd = ::open(resolved.host_path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return DosErrorFromErrno(errno, FileOperation::kOpen);
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    return DosError::kAccessDenied;
  }
  file.fd_ = fd;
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

DosError DosFile::ReadExactly(std::span<std::uint8_t> buffer) {
  std::size_t count = 0;
  if (const DosError error = Read(buffer, count); error != DosError::kNone) return error;
  return count == buffer.size() ? DosError::kNone : DosError::kReadFault;
}

DosError DosFile::Write(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return DosError::kFileNotOpen;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return DosErrorFromErrno(errno, FileOperation::kWrite);
    }
    if (put == 0) return DosError::kWriteFault;
    done += static_cast<std::size_t>(put);
  }
  return DosError::kNone;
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

DosError ReplaceFileAtomically(std::string_view dos_path, std::span<const std::uint8_t> bytes) {
  const ResolvedPath target = ResolveDosPath(dos_path, PathUse::kCreate);
  if (!target.ok()) return target.error;

  const std::size_t slash = target.host_path.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "." : target.host_path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target.host_path : target.host_path.substr(slash + 1);
  std::string temporary = directory + "." + name + ".XXXXXX";
  std::vector<char> pattern(temporary.begin(), temporary.end());
  pattern.push_back('\0');
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return DosErrorFromErrno(errno, FileOperation::kOpen);
  temporary.assign(pattern.data());

  // Keep the permission bits of the file being replaced; a new file gets
  // the usual bits for a data file under the user's umask.
  struct stat old_info {};
  mode_t mode = 0666;
  if (stat(target.host_path.c_str(), &old_info) == 0) {
    mode = old_info.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode &= ~mask;
  }

  DosError error = DosError::kNone;
  std::size_t done = 0;
  while (error == DosError::kNone && done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      error = put < 0 ? DosErrorFromErrno(errno, FileOperation::kWrite) : DosError::kWriteFault;
      break;
    }
    done += static_cast<std::size_t>(put);
  }
  if (error == DosError::kNone && fchmod(fd, mode) != 0) error = DosErrorFromErrno(errno, FileOperation::kWrite);
  if (error == DosError::kNone && fsync(fd) != 0) error = DosErrorFromErrno(errno, FileOperation::kWrite);
  if (::close(fd) != 0 && error == DosError::kNone) error = DosErrorFromErrno(errno, FileOperation::kClose);
  if (error == DosError::kNone && std::rename(temporary.c_str(), target.host_path.c_str()) != 0) {
    error = DosErrorFromErrno(errno, FileOperation::kRename);
  }
  if (error != DosError::kNone) ::unlink(temporary.c_str());
  return error;
}

DosError DeleteDosFile(std::string_view dos_path) {
  const ResolvedPath resolved = ResolveDosPath(dos_path, PathUse::kExisting);
  if (!resolved.ok()) return resolved.error;
  if (::unlink(resolved.host_path.c_str()) != 0) return DosErrorFromErrno(errno, FileOperation::kDelete);
  return DosError::kNone;
}

bool DosFileExists(std::string_view dos_path) {
  return ResolveDosPath(dos_path, PathUse::kExisting).ok();
}

}  // namespace platform
