// The demo board: a small RemoteAccess board to try the door on, generated
// at build time (demo/build_demo_board.sh runs make_demo_board).
//
// Drive C: is build/demo/. The board has five groups and nine areas with
// different list security, minimum age and alternative groups; area 1 (the
// local default) mixes archives made by the real archivers with text files;
// area 2 holds more files than a page; area 4 is empty; area 5 has lost its
// description file. Every listed file exists in its area's directory with
// the size and date its header gives, except one that is listed on purpose
// without being on disk.
//
// Generation runs in three steps, the archivers in the middle:
//   1. WriteDemoStage writes the files each archive is made of, dated, and
//      a list of the archives to make (ARCHIVES.LST);
//   2. the script runs zip, arj and lha on them (skipping those missing);
//   3. WriteDemoBoard writes the board and takes the archives it finds.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "testsupport/byte_encoding.h"

namespace testsupport {

// One archive of the demo board and the files that go into it.
struct DemoArchive {
  std::string tool;        // "zip", "arj" or "lha"
  std::string board_path;  // where it goes, relative to drive C: ("FILES/NEWUP/DEMO.ZIP")
  DosDateTime date;        // the archive's own date
  struct Entry {
    std::string path;  // inside the archive ("DOCS/ORDER.TXT")
    std::string content;
    DosDateTime date;
  };
  std::vector<Entry> entries;
};

std::vector<DemoArchive> DemoArchives();

// Writes <stage>/<archive board path>.IN/ with each archive's entries and
// <stage>/ARCHIVES.LST, one line per archive: tool, archive path relative
// to the board root, input directory relative to the stage.
void WriteDemoStage(const std::filesystem::path& stage);

// Writes the board below board_root (drive C:) and KELVANE.CFG into
// door_dir. Archives not found on disk are left out of the listing.
void WriteDemoBoard(const std::filesystem::path& board_root, const std::filesystem::path& door_dir, std::ostream& log);

}  // namespace testsupport
