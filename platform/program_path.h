// The running program's own executable, as the door sees its path.
#pragma once

#include <string>

namespace platform {

// The host path of the running executable (from /proc/self/exe); empty when
// the host does not tell.
std::string ExecutableHostPath();

}  // namespace platform
