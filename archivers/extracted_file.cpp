/*
 * Collects the regular files at any depth below a work directory, then renames the find into the
 * current directory if there was exactly one.
 */
#include "archivers/extracted_file.h"

#include <system_error>
#include <vector>

namespace kelvane::archivers {

namespace fs = std::filesystem;

void MoveExtractedFileUp(const fs::path& work, const std::string& name) {
  if (name.empty()) return;
  std::error_code error;
  std::vector<fs::path> files;
  for (fs::recursive_directory_iterator it(work, error), end; !error && it != end; it.increment(error)) {
    std::error_code status_error;
    if (fs::is_regular_file(it->symlink_status(status_error))) files.push_back(it->path());
  }
  // A walk cut short by an error may have missed a second file, so its count decides nothing.
  if (error || files.size() != 1) return;
  std::error_code ignored;
  fs::rename(files.front(), fs::path(".") / name, ignored);
}

}  // namespace kelvane::archivers
