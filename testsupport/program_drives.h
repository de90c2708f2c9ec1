// The program's drive mapping for a test: while a ProgramDrive lives, the
// file operations that use the program's drives (platform::ProgramDrives)
// find `letter` mapped to the given directory, as a program started with
// KELVANE_DRIVE_<letter> set finds it; the mapping before it comes back when
// it goes. Header only, so test support itself links nothing of the
// platform.
#pragma once

#include <filesystem>
#include <utility>

#include "platform/drive_map.h"

namespace testsupport {

class ProgramDrive {
 public:
  ProgramDrive(char letter, const std::filesystem::path& host_directory) : saved_(platform::ProgramDrives()) {
    platform::DriveMap drives = saved_;
    platform::UseDrives(std::move(drives.Map(letter, host_directory.string())));
  }
  ~ProgramDrive() { platform::UseDrives(std::move(saved_)); }
  ProgramDrive(const ProgramDrive&) = delete;
  ProgramDrive& operator=(const ProgramDrive&) = delete;

 private:
  platform::DriveMap saved_;
};

}  // namespace testsupport
