#include "door/session/door_run.h"

#include <algorithm>
#include <ctime>
#include <exception>
#include <filesystem>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "base/text_helpers.h"
#include "config/config_file.h"
#include "door/session/door_end.h"
#include "door/session/door_exit.h"
#include "door/session/door_log.h"
#include "door/session/session_info.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"

namespace kelvane {

namespace {

// More than a language file of 50 texts can sensibly hold; the rest of a
// larger file is never read.
constexpr std::size_t kLanguageFileReadLimit = 1 << 20;

// Where a file of that path is looked for, for a message: a relative path
// with the current directory in front of it.
std::string PlaceShown(std::string_view path) {
  std::string shown = platform::ShownPath(path);
  if (!platform::IsRelativeDosPath(path)) return shown;
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  return error ? shown : (current / shown).string();
}

void MainSequence(DoorSession& door) {
  if (door.words.empty()) {
    door.hooks.exit = ShowUsage;
    EndDoor(kExitNormal);
  }
  door.random.seed(static_cast<std::mt19937::result_type>(std::time(nullptr)));
  LoadConfiguration(door);
  LoadLanguage(door, door.config.LanguageFile.Get());
  ReadSessionInfo(door);

  door.screen.ClearWindow();
  door.current_area = door.exit_info.FileArea();
  if (door.stages.start) door.stages.start(door);

  for (std::size_t mode = 0; mode < kRunModeCount; ++mode) {
    if (door.stages.modes[mode] && HasSwitch(door.words, kRunModeWords[mode])) door.stages.modes[mode](door);
  }
  if (door.stages.closing) door.stages.closing(door);
}

}  // namespace

void LoadConfiguration(DoorSession& door) {
  const ConfigLoadResult result =
      LoadConfig(door.paths.drives, ConfigFilePath(door.paths), door.config, ConfigAccess::kReadOnly);
  if (result.outcome == ConfigLoadOutcome::kNotOpened) {
    FatalError("Configurationfile not found !! \"" + door.paths.ProgramName + ".CFG\"",
               "looked for " + WhereOnHost(ConfigFilePath(door.paths)));
  }
  if (result.outcome == ConfigLoadOutcome::kReadFailed) {
    EndOnFileError({result.error, platform::FileOperation::kRead, ConfigFilePath(door.paths)});
  }
}

void LoadLanguage(DoorSession& door, std::string_view name) {
  platform::DosFile file;
  // A name without a directory is looked for in the current directory and
  // then beside the program: a BBS that starts its doors in the node
  // directory leaves the sysop no other place for it.
  std::vector<std::string> tried = {std::string(name)};
  if (platform::IsRelativeDosPath(name) && !door.paths.ProgramDir.empty()) {
    tried.push_back(door.paths.ProgramDir + std::string(name));
  }
  bool opened = false;
  for (const std::string& place : tried) {
    if (platform::DosFile::OpenForReading(door.paths.drives, place, file) == platform::DosError::kNone) {
      opened = true;
      break;
    }
  }
  if (!opened) {
    // A name with a directory names its one place itself; for one without,
    // the message says where it was looked for.
    std::vector<std::string> places;
    for (const std::string& place : tried) {
      const std::string shown = PlaceShown(place);
      if (std::find(places.begin(), places.end(), shown) == places.end()) places.push_back(shown);
    }
    std::string where;
    if (platform::IsRelativeDosPath(name)) {
      for (const std::string& place : places) where += (where.empty() ? " (looked for " : ", ") + place;
      where += ")";
    }
    FatalError("Language file " + std::string(name) + " not found ..." + where,
               where.empty() ? "looked for " + WhereOnHost(name) : std::string());
  }

  std::uint64_t size = 0;
  CheckFileResult(file, file.Size(size), platform::FileOperation::kRead);
  std::string contents(static_cast<std::size_t>(std::min<std::uint64_t>(size, kLanguageFileReadLimit)), '\0');
  std::size_t count = 0;
  CheckFileResult(
      file,
      file.Read(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(contents.data()), contents.size()), count),
      platform::FileOperation::kRead);
  CheckFileResult(file, file.Close(), platform::FileOperation::kClose);
  contents.resize(count);
  door.language.Parse(contents);
}

void ShowUsage(DoorSession& door) {
  for (const std::string_view line : UsageLines()) WriteExitText(door, line);
}

int RunDoor(DoorSession& door) {
  int code = kExitNormal;
  try {
    MainSequence(door);
  } catch (const DoorEnd& end) {
    code = end.code;
    door.error_text = end.error_text;
    door.error_detail = end.log_detail;
  } catch (const std::bad_alloc&) {
    code = platform::ExitCodeOf(platform::DosError::kNotEnoughMemory);
    door.error_text = platform::DescribeFailure(platform::FailureWithoutFile(platform::DosError::kNotEnoughMemory));
  } catch (const std::exception& failure) {
    // A fault of the program itself still ends through the exit routine.
    code = kExitFatalError;
    door.error_text = CutString(std::string("Internal error: ") + failure.what());
  }
  return DoorExit(door, code);
}

}  // namespace kelvane
