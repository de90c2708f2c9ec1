// The setup program's flow, from the opening help screen to the save.
//
// Start: help screen 0 as an opening screen; "Initializing Kelvane setup" at
// the cursor; the record built from the defaults and KELVANE.CFG loaded over
// them (a missing file, or one that cannot be opened for writing, is
// reported and the defaults stay); the main menu; at every way out of the
// menu the whole record written back. A failed read or write of KELVANE.CFG
// or a read error in the help file stops the program with the DOS error
// number; the old KELVANE.CFG is then left as it was.
#pragma once

#include <string>

#include "config/config_record.h"
#include "platform/dos_error.h"
#include "platform/drive_map.h"
#include "setup/screen_toolkit.h"

namespace kelvcfg {

inline constexpr std::string_view kConfigFileName = "KELVANE.CFG";

struct SetupOptions {
  // The value of the environment variable RA, empty when unset: the
  // default FileBaseDir is built from it.
  std::string ra;
  // DOS path of the configuration file: the name in the current directory.
  std::string config_file = std::string(kConfigFileName);
  // Which host directory each drive letter of a DOS path stands for.
  platform::DriveMap drives;
};

struct SetupOutcome {
  int exit_code = 0;
  // Empty on success; otherwise the report for the sysop, with the number.
  std::string error_message;
  // The record as it was saved, or as far as it got.
  kelvane::ConfigRecord config{};
};

SetupOutcome RunSetup(ScreenToolkit& ui, const SetupOptions& options);

// The report for a failed file operation: what failed, on which file, and
// the DOS error number with its name ("Error 101 (write fault) while writing
// KELVANE.CFG").
std::string FileErrorMessage(platform::DosError error, std::string_view doing, std::string_view file);

}  // namespace kelvcfg
