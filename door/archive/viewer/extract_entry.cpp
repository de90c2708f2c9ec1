#include "door/archive/viewer/extract_entry.h"

#include <span>

#include "archivers/archiver_args.h"
#include "door/archive/viewer/archiver_matching.h"
#include "door/archive/viewer/extraction_dir.h"
#include "door/archive/viewer/viewer_state.h"
#include "door/launch/exec_swap.h"
#include "door/launch/external_programs.h"
#include "door/session/door_end.h"
#include "door/session/session_files.h"
#include "door/session/temp_dir.h"
#include "door/session/terminal_output.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/text_screen.h"

namespace kelvane {
namespace {

constexpr std::string_view kNoTempDir = "Could not change to temporary directory";
constexpr std::string_view kArchiverDirName = "archivers";

std::string ArchiverDir(const DoorSession& door, const ExtractionSettings& settings) {
  if (!settings.archiver_dir.empty()) return settings.archiver_dir;
  return ChildPath(door.paths.drives, door.paths.ProgramDir) + "/" + std::string(kArchiverDirName);
}

// Writes the list file; false when it cannot be written (which is not
// reported: the archiver then does not run).
bool WriteListFile(const platform::ResolvedPath& path, std::string_view entry_name) {
  const std::string line = archivers::ListFileLine(entry_name);
  platform::DosFile file;
  if (platform::DosFile::Create(path, file) != platform::DosError::kNone) return false;
  const bool written = file.Write(std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size())) ==
                       platform::DosError::kNone;
  return file.Close() == platform::DosError::kNone && written;
}

}  // namespace

platform::ResolvedPath ListFilePath(const DoorSession& door) {
  return SessionFilePath(door.paths.drives, door.paths.SessionDir, "EXTRACT.LST");
}

std::optional<std::string> ArchiverCommand(std::string_view interpreter, ExtractorKind kind,
                                           std::string_view archive_host_path, std::string_view list_host_path) {
  // The list marker stands before the quoted path, as the commands have it:
  // the interpreter makes one word of the two.
  const std::string archive = QuoteForInterpreter(interpreter, archive_host_path);
  const std::string list = QuoteForInterpreter(interpreter, list_host_path);
  switch (kind) {
    case ExtractorKind::kArj:
      return "ARJ E -y " + archive + " !" + list;
    case ExtractorKind::kZip:
      return "PKUNZIP -o " + archive + " @" + list;
    case ExtractorKind::kRar:
      return "RAR E -y " + archive + " @" + list;
    case ExtractorKind::kSevenZip:
      return "7Z E -y " + archive + " @" + list;
    default:
      return std::nullopt;
  }
}

std::optional<std::string> ExtractEntry(DoorSession& door, std::string_view archive_path, std::string_view entry_name,
                                        ExtractorKind kind, std::uint16_t level) {
  // The wrappers take a name by the same rules: a plain name whose file name
  // part is one.
  const std::string file_name = archivers::FileNamePart(entry_name);
  if (!ArchiverCommand("", kind, "", "") || !archivers::NameIsPlain(entry_name) || file_name.empty())
    return std::nullopt;
  ViewerState& viewer = Viewer(door);
  // Another entry the archiver takes for this name would be written over it.
  if (!ArchiverPicksOneEntry(viewer.registry, door.paths.drives, archive_path, entry_name, kind)) return std::nullopt;
  const ExtractionSettings& settings = viewer.extraction;
  viewer.Extracted = true;
  const platform::OwnedDirectory* work_dir = PrepareExtractionDir(door, level);
  if (work_dir == nullptr)
    FatalError(kNoTempDir, TempDirFailureDetail(door, door.paths.TempDir + NodeExtractionDirName(door)));

  // The local screen is blank for the archiver's time; the caller's stays.
  const platform::ScreenImage screen = door.screen.Save();
  door.screen.SetAttribute(platform::kNormalAttribute);
  SaveCursor(door);
  door.screen.Restore(platform::ScreenImage{});
  door.screen.MoveCursor(1, 1);

  const platform::ResolvedPath list_file = ListFilePath(door);
  ArchiverEnd end = ArchiverEnd::kNotStarted;
  if (WriteListFile(list_file, entry_name)) {
    ArchiverRun run;
    run.command = *ArchiverCommand(CommandInterpreter(door.paths), kind, ArchivePathForLevel(door, archive_path, level),
                                   AbsoluteHostPath(list_file.host_path));
    run.working_dir_fd = work_dir->fd();
    run.path_dir = ArchiverDir(door, settings);
    run.file_size_limit = settings.file_size_limit;
    run.time_limit_s = settings.time_limit_s;
    end = settings.runner ? settings.runner(door, run) : RunArchiver(door, run);
  }
  // A list file left behind is removed at the next start as well, and the
  // next extraction writes it anew.
  platform::IgnoreDosError(platform::DeleteDosFile(list_file));
  door.screen.Restore(screen);
  RestoreCursor(door);

  std::optional<std::string> found;
  if (end == ArchiverEnd::kEnded) found = FindExtractedFile(*work_dir, file_name, settings.file_size_limit);
  if (!found) {
    work_dir->Empty();
    return std::nullopt;
  }
  return ExtractedFilePath(door, level, *found);
}

void DiscardExtraction(DoorSession& door, std::uint16_t level) {
  EmptyLevelDir(door, level);
}

}  // namespace kelvane
