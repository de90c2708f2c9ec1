#include "archivers/archive_alias.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace kelvane::archivers {
namespace {

// The lowest descriptor the archive may have: 0 to 2 are the archiver's
// standard streams, which a wrapper replaces when it starts it (arj reads
// its list on standard input).
constexpr int kFirstFreeDescriptor = 3;

// The archive opened for the archiver to inherit: read-only, without
// blocking on a FIFO, and only when it is a regular file.
int OpenArchive(const std::string& archive) {
  const int opened = open(archive.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (opened < 0) return -1;
  struct stat status {};
  int fd = -1;
  if (fstat(opened, &status) == 0 && S_ISREG(status.st_mode)) fd = fcntl(opened, F_DUPFD, kFirstFreeDescriptor);
  close(opened);
  return fd;
}

}  // namespace

std::optional<ArchiveAlias> ArchiveAlias::Make(const std::string& archive, std::string_view extension) {
  const int fd = OpenArchive(archive);
  if (fd < 0) return std::nullopt;
  char dir_template[] = "./.archive-XXXXXX";
  if (mkdtemp(dir_template) == nullptr) {
    close(fd);
    return std::nullopt;
  }
  std::string dir(dir_template);
  std::string path = dir + "/ARCHIVE" + std::string(extension);
  const std::string target = "/proc/self/fd/" + std::to_string(fd);
  if (symlink(target.c_str(), path.c_str()) != 0) {
    rmdir(dir.c_str());
    close(fd);
    return std::nullopt;
  }
  return ArchiveAlias(fd, std::move(dir), std::move(path));
}

ArchiveAlias::ArchiveAlias(int fd, std::string dir, std::string path)
    : fd_(fd), dir_(std::move(dir)), path_(std::move(path)) {}

ArchiveAlias::ArchiveAlias(ArchiveAlias&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), dir_(std::move(other.dir_)), path_(std::move(other.path_)) {
  other.dir_.clear();
  other.path_.clear();
}

ArchiveAlias::~ArchiveAlias() {
  Remove();
}

void ArchiveAlias::Remove() {
  if (!path_.empty()) unlink(path_.c_str());
  if (!dir_.empty()) rmdir(dir_.c_str());
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  dir_.clear();
  path_.clear();
}

}  // namespace kelvane::archivers
