// The file an archiver extracted into a work directory of the wrapper's
// own, brought up beside it: the RAR and 7Z wrappers have their archiver
// extract one entry at a time into such a directory, since neither can
// leave an entry's directories out by itself (or not for a name it would
// read as a pattern).
#pragma once

#include <filesystem>
#include <string>

namespace kelvane::archivers {

// Moves the one regular file below `work` into the current directory as
// `name`; nothing when there is none or more than one, or `name` is empty
// (symlinks and the like are never moved: they stay behind with `work`).
void MoveExtractedFileUp(const std::filesystem::path& work, const std::string& name);

}  // namespace kelvane::archivers
