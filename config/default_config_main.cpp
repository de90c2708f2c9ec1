// kelvane_default_cfg <file>: writes the configuration a new board starts
// from, the record kelvcfg begins with when there is no KELVANE.CFG, with
// the default file base directory built from the environment variable RA
// (unset as for kelvcfg). The one difference: the external viewer is
// empty, so VIEW uses the door's own viewer. kelvcfg's default names a DOS
// viewer (C:\ZVIEW\ZVIEW) that a Linux board does not have, and a viewer
// that cannot be run shows the caller nothing at all. All 1058 bytes
// replace the file in one step; the path is a host path, taken as it is.
// `cmake --install` lays out the door directory's KELVANE.CFG with it.
//
// Exit codes: 0 when written; 1 with the DOS error on standard error when
// the write failed; 2 for a wrong command line.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/config_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kelvane_default_cfg <file>\n");
    return 2;
  }
  const char* ra = std::getenv("RA");
  kelvane::ConfigRecord config = kelvane::DefaultConfig(ra != nullptr ? ra : "");
  config.ExternalViewer.Set("");
  const platform::DosError error = kelvane::SaveConfig(platform::ResolvedPath{argv[1]}, config);
  if (error != platform::DosError::kNone) {
    std::fprintf(stderr, "kelvane_default_cfg: Error %d (%s) while writing %s\n", platform::ExitCodeOf(error),
                 std::string(platform::DosErrorName(error)).c_str(), argv[1]);
    return 1;
  }
  return 0;
}
