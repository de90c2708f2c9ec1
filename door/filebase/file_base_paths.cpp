/*
 * Gathers the file base settings and the current area into one context, and builds the DOS path of
 * each file base file from a directory and, where needed, an area number, without touching the
 * disk.
 */
#include "door/filebase/file_base_paths.h"

namespace kelvane {

FileBaseContext MakeFileBaseContext(const ConfigRecord& config, std::string_view system_dir,
                                    std::uint16_t current_area) {
  // Both directories are held as owned strings, so the context stays usable after the text behind
  // system_dir is gone.
  return FileBaseContext{
      .FileBaseDir = config.FileBaseDir.Get(),
      .SystemDir = std::string(system_dir),
      .RaVersion = config.RaVersion,
      .CurrentArea = current_area,
  };
}

std::string HeaderPath(std::string_view file_base_dir, std::uint16_t area) {
  return std::string(file_base_dir) + "HDR\\FDB" + std::to_string(area) + ".HDR";
}

std::string TextPath(std::string_view file_base_dir, std::uint16_t area) {
  return std::string(file_base_dir) + "TXT\\FDB" + std::to_string(area) + ".TXT";
}

std::string FilesRaPath(std::string_view system_dir) {
  return std::string(system_dir) + "FILES.RA";
}

std::string FGroupsRaPath(std::string_view system_dir) {
  return std::string(system_dir) + "FGROUPS.RA";
}

}  // namespace kelvane
