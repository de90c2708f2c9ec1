// The node's own extraction directory below TEMP.
//
// Archive entries are extracted into TempDir + "KVL" + the node number, so
// two nodes that share TEMP never see, overwrite or delete each other's
// files. Inside it each nesting level of the viewer has a directory of its
// own ("1" for an entry of the archive chosen in the list, "2" for an entry
// of an archive extracted from it, ...): the archive being read at one level
// is itself the extracted file of the level above, and must stay while an
// entry of it is extracted. A level's directory is emptied before and after
// each extraction; the exit routine removes the node's directory.
//
// Everything in there came out of an uploader's archive, so nothing in it
// is trusted: the directories must be plain directories of the door's own
// user (a symlink planted in their place is refused, not followed), they are
// made private (mode 0700), and an extracted file is accepted only as a
// regular file, looked at without following a symlink and without blocking
// on a FIFO.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "door/session/door_session.h"

namespace kelvane {

// TempDir + "KVL" + NodeNumber, in DOS form without a closing backslash.
std::string NodeExtractionDir(const DoorSession& door);
// NodeExtractionDir + "\" + level.
std::string LevelExtractionDir(const DoorSession& door, std::uint16_t level);

// Makes a level's directory ready for one extraction: created when missing
// (the node's directory too), emptied, and its host path returned; none when
// it cannot be created or is not a plain directory of this user.
std::optional<std::string> PrepareExtractionDir(const DoorSession& door, std::uint16_t level);

// Deletes everything inside a host directory; symlinks are removed, never
// followed.
void EmptyDirectory(const std::string& host_dir);

// The file an archiver left in a host directory under `name` (looked for
// exactly, else without regard to the case of a to z): its name as found
// when it is a regular file of fewer than max_bytes bytes (0: any size);
// none for a symlink, a directory, a device, a FIFO or a missing file.
std::optional<std::string> FindExtractedFile(const std::string& host_dir, std::string_view name,
                                             std::uint64_t max_bytes);

// Removes the node's extraction directory with everything in it, when it is
// a directory of this user.
void RemoveNodeExtractionDir(const DoorSession& door);

}  // namespace kelvane
