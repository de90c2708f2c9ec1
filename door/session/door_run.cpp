#include "door/session/door_run.h"

#include <algorithm>
#include <ctime>
#include <exception>
#include <new>
#include <span>

#include "config/config_file.h"
#include "door/session/door_end.h"
#include "door/session/door_exit.h"
#include "door/session/session_info.h"
#include "door/session/text/text_helpers.h"
#include "platform/dos_file.h"

namespace kelvane {

namespace {

// More than a language file of 50 texts can sensibly hold; the rest of a
// larger file is never read.
constexpr std::size_t kLanguageFileReadLimit = 1 << 20;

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
  const ConfigLoadResult result = LoadConfig(ConfigFilePath(door.paths), door.config, ConfigAccess::kReadOnly);
  if (result.outcome == ConfigLoadOutcome::kNotOpened) {
    FatalError("Configurationfile not found !! \"" + door.paths.ProgramName + ".CFG\"");
  }
  if (result.outcome == ConfigLoadOutcome::kReadFailed) {
    EndOnFileError({result.error, platform::FileOperation::kRead, ConfigFilePath(door.paths)});
  }
}

void LoadLanguage(DoorSession& door, std::string_view name) {
  platform::DosFile file;
  if (platform::DosFile::OpenForReading(name, file) != platform::DosError::kNone) {
    FatalError("Language file " + std::string(name) + " not found ...");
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
