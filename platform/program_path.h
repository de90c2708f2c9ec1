// The running program's own executable, as the door sees its path, and the
// directory it runs in.
#pragma once

#include <string>

namespace platform {

// The host path of the running executable (from /proc/self/exe); empty when
// the host does not tell.
std::string ExecutableHostPath();

// The host path of the current directory; empty when it cannot be told (it
// was removed, or its path is too long).
std::string CurrentHostDirectory();

}  // namespace platform
