/*
 * Both lookups use a 4096-byte buffer and return an empty string on failure.
 */
#include "platform/program_path.h"

#include <unistd.h>

#include <vector>

namespace platform {

std::string ExecutableHostPath() {
  std::vector<char> buffer(4096);
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink cuts a long path silently, so a result that fills the buffer may be incomplete and is
  // rejected.
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return {};
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::string CurrentHostDirectory() {
  std::vector<char> buffer(4096);
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return {};
  return std::string(buffer.data());
}

}  // namespace platform
