#include "platform/line_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

std::unique_ptr<AppendFileLog> AppendFileLog::Open(const std::string& host_path, std::string& error) {
  const int fd = ::open(host_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<AppendFileLog>(new AppendFileLog(fd, host_path));
}

AppendFileLog::~AppendFileLog() {
  if (fd_ >= 0) ::close(fd_);
}

bool AppendFileLog::Append(std::string_view line, std::string& error) {
  ssize_t put = -1;
  do {
    put = ::write(fd_, line.data(), line.size());
  } while (put < 0 && errno == EINTR);
  if (put < 0) {
    error = std::strerror(errno);
    return false;
  }
  if (static_cast<std::size_t>(put) != line.size()) {
    // Only part of the line went in (the disk is full): never write the
    // rest on its own, where another node's line may follow.
    error = "only " + std::to_string(put) + " of " + std::to_string(line.size()) + " bytes written";
    return false;
  }
  return true;
}

}  // namespace platform
