/*
 * Keeps a chain of held directories in the viewer's state: TEMP, the node's directory in it, and
 * one directory per nesting level inside that. PrepareExtractionDir opens the chain from the top
 * as far as needed and empties the level's directory; the path, lookup and emptying functions then
 * work on what an archiver left there. RemoveNodeExtractionDir takes the chain down but keeps TEMP
 * open, so a later extraction can start again below it. RemoveLeftExtractionDirs goes by names in
 * TEMP, not by held directories, and so belongs before the first extraction.
 */
#include "door/archive/viewer/extraction_dir.h"

#include "base/text_helpers.h"
#include "door/archive/viewer/viewer_state.h"
#include "door/launch/external_programs.h"
#include "door/session/door_log.h"
#include "platform/dos_path.h"

namespace kelvane {
namespace {

using platform::OwnedDirectory;
using platform::PrivateDirOutcome;

// The letters mkdtemp puts behind the prefix of a private directory made
// beside a name that was taken.
constexpr std::size_t kUniqueLetters = 6;

// TEMP's host path: TempDir without its closing backslash.
std::optional<std::string> TempHostPath(const DoorSession& door) {
  // "C:\TEMP\" becomes "C:\TEMP"; a lone backslash stays, since the loop stops at one character.
  std::string dos = door.paths.TempDir;
  while (dos.size() > 1 && (dos.back() == '\\' || dos.back() == '/')) dos.pop_back();
  if (dos.empty()) return std::nullopt;
  const platform::ResolvedPath resolved = platform::ResolveDosPath(door.paths.drives, dos);
  if (!resolved.ok()) return std::nullopt;
  return resolved.host_path;
}

bool OpenTemp(const DoorSession& door, ExtractionDirs& dirs) {
  // A failure is not remembered: while TEMP is not open, each call tries again.
  if (dirs.temp.valid()) return true;
  const std::optional<std::string> host = TempHostPath(door);
  if (host) dirs.temp = OwnedDirectory::Open(*host);
  return dirs.temp.valid();
}

// The node's directory, held from here on: KVL<node>, or, when that name
// stands for anything but a private directory of this user, a private one
// made beside it.
bool HoldNodeDir(DoorSession& door, ExtractionDirs& dirs) {
  if (dirs.node.valid()) return true;
  if (!OpenTemp(door, dirs)) return false;
  const std::string name = NodeExtractionDirName(door);
  const PrivateDirOutcome outcome = dirs.temp.MakePrivate(name, dirs.node);
  if (outcome == PrivateDirOutcome::kReady) {
    dirs.node_name = name;
    return true;
  }
  // Only a name taken by something else leads to a directory beside it; any other failure gives up
  // with node_name unset.
  if (outcome != PrivateDirOutcome::kNotOwn) return false;
  // Anyone who may write in TEMP could plant the name; the node goes on
  // with a directory nobody else can have named beforehand.
  const std::string planted = dirs.temp.Describe(name);
  std::string beside;
  if (!dirs.temp.MakeUniquePrivate(name + ".", dirs.node, beside)) return false;
  dirs.node_name = beside;
  LogLine(door, WhereOnHost(door.paths.TempDir + name) + " is " + planted +
                    ", not a private directory of the door's user: extracting into " +
                    WhereOnHost(door.paths.TempDir + beside) + " instead");
  return true;
}

// The name of a private directory made beside KVL<node>: the prefix and
// six letters or digits.
bool IsBesideName(std::string_view name, std::string_view prefix) {
  // With prefix "KVL0." a name must have 5 + 6 = 11 characters: "KVL0.Ab12Cd" passes,
  // "KVL0.NOTMINE" with 12 does not. The dot in the prefix keeps node 1 from matching node 10's
  // "KVL10.Ab12Cd".
  if (!name.starts_with(prefix) || name.size() != prefix.size() + kUniqueLetters) return false;
  for (const char c : name.substr(prefix.size())) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

void RemoveIfOwn(const OwnedDirectory& temp, const std::string& name) {
  OwnedDirectory left;
  if (temp.OpenPrivate(name, left) != PrivateDirOutcome::kReady) return;
  temp.RemoveHeld(name, left);
}

}  // namespace

std::string NodeExtractionDirName(const DoorSession& door) {
  return "KVL" + IntToStr(door.switches.node_number);
}

const platform::OwnedDirectory* PrepareExtractionDir(DoorSession& door, std::uint16_t level) {
  ExtractionDirs& dirs = Viewer(door).dirs;
  // Level n lives at index n - 1, so level 0 has no slot.
  if (level == 0 || !HoldNodeDir(door, dirs)) return nullptr;
  // Only ever grows, so going back to level 1 keeps level 2 held. The reference below is taken
  // afterwards because resizing may move the elements.
  if (dirs.levels.size() < level) dirs.levels.resize(level);
  OwnedDirectory& level_dir = dirs.levels[level - 1];
  if (!level_dir.valid() && dirs.node.MakePrivate(IntToStr(level), level_dir) != PrivateDirOutcome::kReady) {
    return nullptr;
  }
  // A directory held since an earlier extraction may still have files, which could pass for the
  // new result.
  level_dir.Empty();
  // Points into the vector: preparing a deeper level or removing the node's directory can
  // invalidate it.
  return &level_dir;
}

std::string ExtractedFilePath(DoorSession& door, std::uint16_t level, std::string_view name) {
  const ExtractionDirs& dirs = Viewer(door).dirs;
  if (level == 0 || dirs.levels.size() < level) return {};
  return dirs.levels[level - 1].ReachPath() + "\\" + std::string(name);
}

std::string ArchivePathForLevel(DoorSession& door, std::string_view archive_path, std::uint16_t level) {
  const ExtractionDirs& dirs = Viewer(door).dirs;
  // For level 2, a file held in level 1 becomes "../1/INNER.ZIP", which works because the level
  // directories are siblings named by number.
  for (std::size_t above = 1; above < level && above <= dirs.levels.size(); ++above) {
    const OwnedDirectory& dir = dirs.levels[above - 1];
    if (!dir.valid()) continue;
    // Must be joined just as ExtractedFilePath does it, or the prefix no longer matches.
    const std::string prefix = dir.ReachPath() + "\\";
    if (archive_path.starts_with(prefix)) {
      return "../" + std::to_string(above) + "/" + std::string(archive_path.substr(prefix.size()));
    }
  }
  return ChildPath(door.paths.drives, archive_path);
}

std::optional<std::string> FindExtractedFile(const platform::OwnedDirectory& dir, std::string_view name,
                                             std::uint64_t max_bytes) {
  if (!platform::IsPlainEntryName(name)) return std::nullopt;
  std::string candidate(name);
  platform::FileLook look = dir.LookAtFile(candidate);
  // The exact name wins, and whatever stands under it decides; other spellings count only when it
  // is missing.
  if (look.kind == platform::FileKind::kMissing) {
    // The archiver may have written the name in another case.
    for (const std::string& found : dir.EntryNames()) {
      if (platform::SameNameIgnoringCase(found, name)) {
        candidate = found;
        look = dir.LookAtFile(candidate);
        break;
      }
    }
  }
  if (look.kind != platform::FileKind::kRegular) return std::nullopt;
  // The limit itself is excluded: with 100, a file of 99 bytes passes and one of 100 does not.
  if (max_bytes != 0 && look.size >= max_bytes) return std::nullopt;
  return candidate;
}

void EmptyLevelDir(DoorSession& door, std::uint16_t level) {
  const ExtractionDirs& dirs = Viewer(door).dirs;
  if (level == 0 || dirs.levels.size() < level) return;
  dirs.levels[level - 1].Empty();
}

void RemoveNodeExtractionDir(DoorSession& door) {
  ExtractionDirs& dirs = Viewer(door).dirs;
  dirs.levels.clear();
  if (!dirs.node.valid()) return;
  dirs.node.Empty();
  // Needs both the name and the held directory, so closing and clearing come after it.
  if (dirs.temp.valid()) dirs.temp.RemoveHeld(dirs.node_name, dirs.node);
  dirs.node.Close();
  dirs.node_name.clear();
}

void RemoveLeftExtractionDirs(DoorSession& door) {
  ExtractionDirs& dirs = Viewer(door).dirs;
  if (!OpenTemp(door, dirs)) return;
  const std::string name = NodeExtractionDirName(door);
  RemoveIfOwn(dirs.temp, name);
  const std::string prefix = name + ".";
  for (const std::string& found : dirs.temp.EntryNames()) {
    if (IsBesideName(found, prefix)) RemoveIfOwn(dirs.temp, found);
  }
}

}  // namespace kelvane
