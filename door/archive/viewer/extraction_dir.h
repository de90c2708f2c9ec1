// The node's own extraction directory below TEMP.
//
// Archive entries are extracted into TEMP's directory KVL + the node number,
// so two nodes that share TEMP never see, overwrite or delete each other's
// files. Inside it each nesting level of the viewer has a directory of its
// own ("1" for an entry of the archive chosen in the list, "2" for an entry
// of an archive extracted from it, ...): the archive being read at one level
// is itself the extracted file of the level above, and must stay while an
// entry of it is extracted. A level's directory is emptied before and after
// each extraction; the exit routine removes the node's directory, and the
// next start removes one that a door of this node killed on the way left.
//
// TEMP may be a place others write in (the system's temporary directory, a
// directory of another local user), who may rename anything in it at any
// moment. So the node's directory is held by descriptor from the moment it
// is made or found (platform/owned_directory.h): the level directories,
// emptying them, the look at what an archiver left and opening it, the
// archiver's start in it and the removal at the end all go through that
// descriptor, never through its name again; the door reads an extracted
// file by a path through the descriptor (ExtractedFilePath), and an
// archiver at a deeper level reaches the archive of the level above through
// its own working directory ("../1/INNER.ZIP"). A name that stands for
// anything but a private directory of the door's user when the door comes
// to it (a symlink, a file, another user's directory planted in its place)
// is never followed or changed: the door makes a private directory of its
// own beside it, KVL<node>.XXXXXX, and goes on with that one.
//
// Everything in there came out of an uploader's archive, so nothing in it
// is trusted: an extracted file is accepted only as a regular file, looked
// at without following a symlink and without blocking on a FIFO.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/session/door_session.h"
#include "platform/owned_directory.h"

namespace kelvane {

// The node's extraction directories as the door holds them (in the viewer's
// state).
struct ExtractionDirs {
  platform::OwnedDirectory temp;                 // TEMP, where the node's directory is
  platform::OwnedDirectory node;                 // the node's directory
  std::string node_name;                         // its name in TEMP: KVL<node>, or the one made beside it
  std::vector<platform::OwnedDirectory> levels;  // level n at n - 1
};

// "KVL" + NodeNumber.
std::string NodeExtractionDirName(const DoorSession& door);

// Makes a level's directory ready for one extraction: the node's directory
// made or found first (and held from then on), the level's directory made
// and emptied. Nullptr when TEMP cannot be used or no directory can be made
// in it.
const platform::OwnedDirectory* PrepareExtractionDir(DoorSession& door, std::uint16_t level);

// The path by which the door opens the file `name` in a level's directory.
std::string ExtractedFilePath(DoorSession& door, std::uint16_t level, std::string_view name);

// The archive path for an archiver started in the directory of `level`: a
// file extracted at a level above as "../<that level>/<name>", any other
// path as a child gets it (ChildPath).
std::string ArchivePathForLevel(DoorSession& door, std::string_view archive_path, std::uint16_t level);

// The file an archiver left in a directory under `name` (looked for
// exactly, else without regard to the case of a to z): its name as found
// when it is a regular file of fewer than max_bytes bytes (0: any size);
// none for a symlink, a directory, a device, a FIFO or a missing file.
std::optional<std::string> FindExtractedFile(const platform::OwnedDirectory& dir, std::string_view name,
                                             std::uint64_t max_bytes);

// Deletes what is in a level's directory.
void EmptyLevelDir(DoorSession& door, std::uint16_t level);

// Removes the node's directory with everything in it, through its
// descriptor, and lets it go.
void RemoveNodeExtractionDir(DoorSession& door);

// At start: removes what a door of this node killed on the way left in
// TEMP, the node's directory (and private ones made beside it), as far as
// each is a plain directory of the door's user.
void RemoveLeftExtractionDirs(DoorSession& door);

}  // namespace kelvane
