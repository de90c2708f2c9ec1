// Where the door finds the file base, and the paths of its files.
//
// Paths are DOS-form texts built by plain concatenation, the way the BBS
// names them; platform::ResolveDosPath maps them onto the host when a file
// is opened. The directories end in a backslash already (FileBaseDir by the
// setup program, SystemDir by the start-up), so nothing is inserted between
// the parts. The texts are not cut at 255 characters: a cut path would name
// another file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "config/config_record.h"
#include "platform/file_source.h"

namespace kelvane {

// What the file base modules need of the program's state, handed to them
// explicitly: they keep no state of their own.
struct FileBaseContext {
  std::string FileBaseDir;  // the configuration's FileBaseDir, ending in "\"
  std::string SystemDir;    // FILES.RA and FGROUPS.RA live here
  std::uint8_t RaVersion = 0;
  std::uint16_t CurrentArea = 0;  // the area being listed
  // Where the board's files are read: the host's, unless a tool holds the
  // board in memory.
  const platform::FileSource* files = &platform::HostFiles();
};

FileBaseContext MakeFileBaseContext(const ConfigRecord& config, std::string_view system_dir,
                                    std::uint16_t current_area);

// FileBaseDir + "HDR\FDB" + n + ".HDR": HDR\FDB7.HDR, HDR\FDB120.HDR.
std::string HeaderPath(std::string_view file_base_dir, std::uint16_t area);
// FileBaseDir + "TXT\FDB" + n + ".TXT".
std::string TextPath(std::string_view file_base_dir, std::uint16_t area);
// SystemDir + "FILES.RA".
std::string FilesRaPath(std::string_view system_dir);
// SystemDir + "FGROUPS.RA".
std::string FGroupsRaPath(std::string_view system_dir);

}  // namespace kelvane
