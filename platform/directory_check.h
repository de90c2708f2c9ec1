// Whether a directory can be worked in, and if not, why not, in the words a
// sysop's log needs ("missing", "not a directory", "not writable").
#pragma once

#include <string>
#include <string_view>

namespace platform {

enum class DirectoryProblem : unsigned char {
  kNone,
  kMissing,        // nothing at the path (or a directory on the way is missing)
  kNotADirectory,  // something else is there
  kNotOwn,         // a directory of another user, where one of the program's own is needed
  kNotWritable,    // the program's user may not create files in it
};

enum class Ownership : unsigned char {
  kAnyOwner,  // a shared directory such as /tmp
  kOwn,       // it must belong to the program's user
};

// Looks at the directory at `host_path` (a symbolic link to a directory
// counts as the directory with kAnyOwner, never with kOwn).
DirectoryProblem CheckDirectory(const std::string& host_path, Ownership ownership);

// "missing", "not a directory", "not the door's user's", "not writable".
std::string_view DirectoryProblemText(DirectoryProblem problem);

}  // namespace platform
