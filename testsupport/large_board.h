// A board of many areas of many files, for measurements of the search scan
// (the scan benchmark and whole-process timings of a caller's search).
//
// Every file has 2 to 6 description lines of about 40 characters, dated from
// 1990 to 2024; one file in 97 has the word UNZIP in its description. With
// 500 areas of 1000 files the header and description files hold about 196 MB.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "testsupport/board_builder.h"
#include "testsupport/filebase_writer.h"

namespace testsupport {

struct LargeBoardSize {
  std::uint16_t areas = 500;
  int files_per_area = 1000;
};

// The files of area `area`.
std::vector<FileSpec> LargeAreaFiles(int area, int files);

// Writes the areas' header and description files and FILES.RA (numbered by
// stored word) below the board's root, one area at a time; returns the bytes
// written.
std::uint64_t WriteLargeAreas(const BoardBuilder& board, LargeBoardSize size);

// A whole board for a session of the door: the areas, one file group, the
// caller's EXITINFO.BBS in C:\RA\, and below `root`/DOORS the door's
// KELVANE.CFG and a language file of 15 texts (so no idle tip is shown).
// The door's executable goes into DOORS beside them.
void WriteLargeBoard(const std::filesystem::path& root, LargeBoardSize size);

}  // namespace testsupport
