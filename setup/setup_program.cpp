#include "setup/setup_program.h"

#include "config/config_file.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "setup/sections.h"

namespace kelvcfg {
namespace {

constexpr std::chrono::milliseconds kInitializingPause{500};

// Writes the record back. Like a DOS program creating the file over an old
// one, the setup program may not replace a file it may not write (one that
// also could not be loaded for that reason): that is a write error.
platform::DosError SaveSetupConfig(const platform::DriveMap& drives, const std::string& path,
                                   const kelvane::ConfigRecord& record) {
  if (platform::DosFileExists(drives, path)) {
    platform::DosFile file;
    if (const platform::DosError error = platform::DosFile::OpenForUpdate(drives, path, file);
        error != platform::DosError::kNone) {
      return error;
    }
    // Opened only to see that it may be written; nothing was.
    platform::IgnoreDosError(file.Close());
  }
  return kelvane::SaveConfig(drives, path, record);
}

SetupOutcome Stopped(platform::DosError error, std::string_view doing, std::string_view file,
                     const kelvane::ConfigRecord& config) {
  return {platform::ExitCodeOf(error), FileErrorMessage(error, doing, file), config};
}

}  // namespace

std::string FileErrorMessage(platform::DosError error, std::string_view doing, std::string_view file) {
  return "Error " + std::to_string(platform::ExitCodeOf(error)) + " (" + std::string(platform::DosErrorName(error)) +
         ") while " + std::string(doing) + " " + std::string(file);
}

SetupOutcome RunSetup(ScreenToolkit& ui, const SetupOptions& options) {
  kelvane::ConfigRecord config = kelvane::DefaultConfig(options.ra);
  const std::string_view config_name = platform::DosFileName(options.config_file);

  if (const platform::DosError error = ui.ShowHelp(help::kOpening); error != platform::DosError::kNone) {
    return Stopped(error, "reading", kHelpFileName, config);
  }

  // What a DOS program writes to standard output lands on the screen at the
  // cursor; here that screen is the one the program draws on.
  ui.Screen().Write("Initializing Kelvane setup\r\n");
  ui.Pause(kInitializingPause);

  // A kelvcfg killed while it wrote the file left its temporary file behind.
  platform::RemoveStaleReplacements(options.drives, options.config_file);
  const kelvane::ConfigLoadResult loaded =
      kelvane::LoadConfig(options.drives, options.config_file, config, kelvane::ConfigAccess::kReadWrite);
  if (loaded.outcome == kelvane::ConfigLoadOutcome::kReadFailed) {
    return Stopped(loaded.error, "reading", config_name, config);
  }
  if (loaded.outcome == kelvane::ConfigLoadOutcome::kNotOpened) {
    ui.MessageBox("No configurationfile found, created a new one !");
  }

  if (const platform::DosError error = MainMenu(ui, config); error != platform::DosError::kNone) {
    return Stopped(error, "reading", kHelpFileName, config);
  }

  if (const platform::DosError error = SaveSetupConfig(options.drives, options.config_file, config);
      error != platform::DosError::kNone) {
    return Stopped(error, "writing", config_name, config);
  }
  return {0, {}, config};
}

}  // namespace kelvcfg
