/*
 * Checks a directory in stages, from existence and type through owner to access, and reports the
 * first problem found as a value with a matching log text.
 */
#include "platform/directory_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

DirectoryProblem CheckDirectory(const std::string& host_path, Ownership ownership) {
  struct stat info {};
  // lstat does not follow a link, so with kOwn a link fails the directory test below.
  const int looked = ownership == Ownership::kOwn ? lstat(host_path.c_str(), &info) : stat(host_path.c_str(), &info);
  if (looked != 0)
    return errno == ENOENT || errno == ENOTDIR ? DirectoryProblem::kMissing : DirectoryProblem::kNotWritable;
  if (!S_ISDIR(info.st_mode)) return DirectoryProblem::kNotADirectory;
  if (ownership == Ownership::kOwn && info.st_uid != geteuid()) return DirectoryProblem::kNotOwn;
  // Creating a file needs both write and search permission. AT_EACCESS tests the effective user,
  // the same one the owner check uses.
  if (faccessat(AT_FDCWD, host_path.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return DirectoryProblem::kNotWritable;
  return DirectoryProblem::kNone;
}

std::string_view DirectoryProblemText(DirectoryProblem problem) {
  switch (problem) {
    case DirectoryProblem::kNone:
      return "usable";
    case DirectoryProblem::kMissing:
      return "missing";
    case DirectoryProblem::kNotADirectory:
      return "not a directory";
    case DirectoryProblem::kNotOwn:
      return "not the door's user's";
    case DirectoryProblem::kNotWritable:
      return "not writable";
  }
  return "unusable";
}

}  // namespace platform
