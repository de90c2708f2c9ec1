#include "door/archive/viewer/extract_entry.h"

#include <filesystem>
#include <span>
#include <system_error>

#include "door/archive/viewer/extraction_dir.h"
#include "door/archive/viewer/viewer_state.h"
#include "door/session/door_end.h"
#include "door/session/terminal_output.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/text_screen.h"

namespace kelvane {
namespace {

constexpr std::string_view kListFileName = "EXTRACT.LST";
constexpr std::string_view kNoTempDir = "Could not change to temporary directory";
constexpr std::string_view kArchiverDirName = "archivers";

// Single quotes around the text, each quote in it written as '\''.
std::string ShellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// The absolute host path of a DOS path of an existing file; the archiver
// runs in another directory, so a relative one would not do.
std::optional<std::string> AbsoluteHostPath(std::string_view dos_path) {
  const platform::ResolvedPath resolved = platform::ResolveDosPath(dos_path);
  if (!resolved.ok()) return std::nullopt;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(resolved.host_path, error);
  if (error) return std::nullopt;
  return absolute.string();
}

std::string ArchiverDir(const DoorSession& door, const ExtractionSettings& settings) {
  if (!settings.archiver_dir.empty()) return settings.archiver_dir;
  return AbsoluteHostPath(door.paths.ProgramDir).value_or(".") + "/" + std::string(kArchiverDirName);
}

// Writes the list file; its absolute host path, or none when it cannot be
// written (which is not reported: the archiver then does not run).
std::optional<std::string> WriteListFile(const std::string& dos_path, std::string_view entry_name) {
  std::string line(entry_name);
  line += "\r\n";
  platform::DosFile file;
  if (platform::DosFile::Create(dos_path, file) != platform::DosError::kNone) return std::nullopt;
  const bool written = file.Write(std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size())) ==
                       platform::DosError::kNone;
  if (file.Close() != platform::DosError::kNone || !written) return std::nullopt;
  return AbsoluteHostPath(dos_path);
}

}  // namespace

std::string_view EntryFileName(std::string_view entry_name) {
  const std::size_t slash = entry_name.find_last_of("/\\");
  return slash == std::string_view::npos ? entry_name : entry_name.substr(slash + 1);
}

bool EntryNameAllowed(std::string_view entry_name) {
  for (const char c : entry_name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  const std::string_view file = EntryFileName(entry_name);
  return !file.empty() && file != "." && file != "..";
}

std::optional<std::string> ArchiverCommand(ExtractorKind kind, std::string_view archive_host_path,
                                           std::string_view list_host_path) {
  const std::string archive = ShellQuoted(archive_host_path);
  switch (kind) {
    case ExtractorKind::kArj:
      return "ARJ E -y " + archive + " " + ShellQuoted("!" + std::string(list_host_path));
    case ExtractorKind::kZip:
      return "PKUNZIP -o " + archive + " " + ShellQuoted("@" + std::string(list_host_path));
    case ExtractorKind::kRar:
      return "RAR E -y " + archive + " " + ShellQuoted("@" + std::string(list_host_path));
    default:
      return std::nullopt;
  }
}

std::optional<std::string> ExtractEntry(DoorSession& door, std::string_view archive_path, std::string_view entry_name,
                                        ExtractorKind kind, std::uint16_t level) {
  if (!ArchiverCommand(kind, "", "") || !EntryNameAllowed(entry_name)) return std::nullopt;
  ViewerState& viewer = Viewer(door);
  const ExtractionSettings& settings = viewer.extraction;
  viewer.Extracted = true;
  const std::optional<std::string> work_dir = PrepareExtractionDir(door, level);
  if (!work_dir) FatalError(kNoTempDir);
  const std::optional<std::string> archive = AbsoluteHostPath(archive_path);
  if (!archive) return std::nullopt;

  // The local screen is blank for the archiver's time; the caller's stays.
  const platform::ScreenImage screen = door.screen.Save();
  door.screen.SetAttribute(platform::kNormalAttribute);
  SaveCursor(door);
  door.screen.Restore(platform::ScreenImage{});
  door.screen.MoveCursor(1, 1);

  const std::string list_file = door.paths.SessionDir + std::string(kListFileName);
  ArchiverEnd end = ArchiverEnd::kNotStarted;
  if (const std::optional<std::string> list = WriteListFile(list_file, entry_name)) {
    ArchiverRun run;
    run.command = *ArchiverCommand(kind, *archive, *list);
    run.working_dir = *work_dir;
    run.path_dir = ArchiverDir(door, settings);
    run.file_size_limit = settings.file_size_limit;
    run.time_limit_s = settings.time_limit_s;
    end = settings.runner ? settings.runner(door, run) : RunArchiver(door, run);
  }
  platform::DeleteDosFile(list_file);
  door.screen.Restore(screen);
  RestoreCursor(door);

  std::optional<std::string> found;
  if (end == ArchiverEnd::kEnded)
    found = FindExtractedFile(*work_dir, EntryFileName(entry_name), settings.file_size_limit);
  if (!found) {
    EmptyDirectory(*work_dir);
    return std::nullopt;
  }
  return LevelExtractionDir(door, level) + "\\" + *found;
}

void DiscardExtraction(DoorSession& door, std::uint16_t level) {
  const platform::ResolvedPath resolved = platform::ResolveDosPath(LevelExtractionDir(door, level));
  if (resolved.ok()) EmptyDirectory(resolved.host_path);
}

}  // namespace kelvane
