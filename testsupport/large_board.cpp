/*
 * Generates a large board whose area contents depend only on area and file indexes, so equal sizes
 * give equal files. LargeAreaFiles makes the specs for one area, WriteLargeAreas encodes and
 * writes them area by area and ends with FILES.RA, and WriteLargeBoard lays down the group,
 * caller, configuration and language text before calling it. Records are numbered by stored word
 * in both writers, and the two must stay in step.
 */
#include "testsupport/large_board.h"

#include <string>

#include "testsupport/config_writer.h"
#include "testsupport/host_files.h"
#include "testsupport/session_writer.h"

namespace testsupport {

namespace {

constexpr const char* kWords[] = {"utility", "archive", "game", "door", "editor", "viewer", "driver", "font"};

constexpr std::string_view kLanguageTexts =
    "; texts 1 to 15\r\nChat\r\nNo room\r\nNo areas\r\nNo groups\r\nHelp\r\nNothing tagged\r\nTags\r\n"
    "Viewer\r\nKeyword?\r\nAll areas scanned\r\nNothing found\r\nDate?\r\nGoodbye\r\n14\r\n15\r\n";

}  // namespace

std::vector<FileSpec> LargeAreaFiles(int area, int files) {
  std::vector<FileSpec> files_made;
  files_made.reserve(static_cast<std::size_t>(files));
  for (int i = 0; i < files; ++i) {
    FileSpec file;
    file.name = "F";
    file.name += std::to_string(area) + "_" + std::to_string(i) + ".ZIP";
    file.size = 1000 + i * 37;
    // Days stop at 28 so that each month accepts them. For area 1 and file 30 this gives 1990 +
    // 391 % 35 = 1996, month 7, day 3.
    file.date = DosDateTime{1990 + (i * 13 + area) % 35, 1 + i % 12, 1 + i % 28, 12, 0, 0};
    const int lines = 2 + (i * 7 + area) % 5;
    for (int line = 0; line < lines; ++line) {
      std::string text = line == 0 ? "A " : "  ";
      text += kWords[(i + line) % 8];
      text += " for the board, line ";
      text += std::to_string(line + 1) + " of the description";
      // There are at least two lines, so files 0, 97, 194 and so on do get the word: 11 files out
      // of 1000.
      if (line == 1 && i % 97 == 0) text += " (needs UNZIP)";
      text.append(static_cast<std::size_t>((i + line) % 9), '.');
      file.description.push_back(text);
    }
    files_made.push_back(std::move(file));
  }
  return files_made;
}

std::uint64_t WriteLargeAreas(const BoardBuilder& board, LargeBoardSize size) {
  std::uint64_t bytes = 0;
  std::vector<AreaSpec> areas;
  const std::string base(BoardBuilder::kFileBaseDir);
  for (std::uint16_t number = 1; number <= size.areas; ++number) {
    AreaSpec area;
    area.number = number;
    area.name = "Area " + std::to_string(number);
    areas.push_back(area);
    // Encoding one area at a time keeps the bulk of the data out of memory; just the small area
    // specs pile up for FILES.RA.
    const AreaFileBytes files = EncodeAreaFiles(LargeAreaFiles(number, size.files_per_area));
    WriteHostFile(board.HostPath(base + HeaderFileName(number)), files.header_file);
    WriteHostFile(board.HostPath(base + TextFileName(number)), files.text_file);
    bytes += files.header_file.size() + files.text_file.size();
  }
  const Bytes files_ra = EncodeFilesRa(areas, Numbering::kStoredWord);
  WriteHostFile(board.HostPath(std::string(BoardBuilder::kSystemDir) + "FILES.RA"), files_ra);
  return bytes + files_ra.size();
}

void WriteLargeBoard(const std::filesystem::path& root, LargeBoardSize size) {
  BoardBuilder board(root, Numbering::kStoredWord);
  // Keeps the default number 1, which is also the default group of an AreaSpec, so the generated
  // areas belong to it.
  GroupSpec group;
  group.name = "General files";
  board.AddGroup(group);
  ExitInfoSpec caller;
  caller.minutes_left = 600;
  board.SetExitInfo(caller);
  board.SetConfig(root / "DOORS" / "KELVANE.CFG", board.MatchingConfig());
  board.Write();
  WriteHostFile(root / "DOORS" / "KELVANE.TXT", kLanguageTexts);
  WriteLargeAreas(board, size);
}

}  // namespace testsupport
