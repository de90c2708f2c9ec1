/*
 * Builds boards with BoardBuilder in scratch directories and reads the resulting host files back
 * to compare sizes, offsets and dates. The first test maps paths and writes nothing. The other two
 * describe areas and files, call Write, and then look at the disk, so the whole description has to
 * be in place before Write. Sizes and offsets are given as plain numbers, which keeps the checks
 * independent of the writers' own constants.
 */
#include "testsupport/board_builder.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "testsupport/host_files.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;

TEST(BoardBuilder, MapsDosPathsOntoTheRoot) {
  BoardBuilder board("/srv/bbs");
  // Drive C in either case stands for the root, slashes and backslashes mix freely, and a trailing
  // one is dropped.
  EXPECT_EQ(board.HostPath("C:\\RA\\FILES.RA"), fs::path("/srv/bbs/RA/FILES.RA"));
  EXPECT_EQ(board.HostPath("c:/FILES\\UTILS\\"), fs::path("/srv/bbs/FILES/UTILS"));
  // A leading backslash without a drive is taken as a host path from its own root, while a path
  // without either is placed under the board's root.
  EXPECT_EQ(board.HostPath("\\tmp\\x"), fs::path("/tmp/x"));
  EXPECT_EQ(board.HostPath("RA\\NODE1"), fs::path("/srv/bbs/RA/NODE1"));
  EXPECT_EQ(board.SessionHostDir(3), fs::path("/srv/bbs/RA/NODE3"));
  EXPECT_THROW(board.HostPath("D:\\X"), std::invalid_argument);
}

TEST(BoardBuilder, WritesTheWholeBoardUnderUpperCaseDosNames) {
  ScratchDir scratch;
  BoardBuilder board(scratch.path() / "C");
  GroupSpec group;
  group.name = "General";
  board.AddGroup(group);
  AreaSpec area;
  area.number = 2;
  area.stored_number = 2;
  area.name = "Texts";
  area.path = "C:\\FILES\\TEXTS\\";
  FileSpec readme;
  readme.name = "README.TXT";
  readme.content = "Hello\r\n";
  readme.date = DosDateTime{1997, 8, 9, 10, 11, 12};
  readme.description = {"Read me first"};
  board.AddArea(area, {readme});
  // The copy keeps stored_number 2 while its number becomes 3, so finding FDB3.HDR below shows
  // that the file base names follow number and not the stored word.
  AreaSpec lost = area;
  lost.number = 3;
  lost.name = "Lost";
  board.AddArea(lost, {readme}, AreaFilesOnDisk::kHeaderOnly);
  board.SetExitInfo(ExitInfoSpec{}, 1);
  board.SetTagList({TagSpecFor(readme, 2, 1)}, 1);
  board.SetConfig(scratch.path() / "bin" / "KELVANE.CFG", board.MatchingConfig());
  board.Write();

  const fs::path root = scratch.path() / "C";
  const Bytes files_ra = ReadHostFile(root / "RA" / "FILES.RA");
  // Areas 2 and 3 sit at positions 2 and 3, so the file holds three records of 168 bytes.
  ASSERT_EQ(files_ra.size(), 3 * 168u);  // position 1 is an unused slot
  // Skips the empty first record, then the 4 bytes ahead of the name field.
  EXPECT_EQ(GetString(files_ra, 168 + 4), "Texts");
  EXPECT_EQ(ReadHostFile(root / "RA" / "FGROUPS.RA").size(), 153u);
  EXPECT_EQ(ReadHostFile(root / "RA" / "FILEBASE" / "HDR" / "FDB2.HDR").size(), 194u);
  // The explicit length of 14 keeps the closing zero byte: 13 characters and the terminator.
  // Without it the string would end before that byte.
  EXPECT_EQ(ReadHostFile(root / "RA" / "FILEBASE" / "TXT" / "FDB2.TXT"), ToBytes(std::string("Read me first\0", 14)));
  EXPECT_TRUE(fs::exists(root / "RA" / "FILEBASE" / "HDR" / "FDB3.HDR"));
  EXPECT_FALSE(fs::exists(root / "RA" / "FILEBASE" / "TXT" / "FDB3.TXT"));
  EXPECT_EQ(ReadHostFile(root / "RA" / "NODE1" / "EXITINFO.BBS").size(), 2363u);
  EXPECT_EQ(ReadHostFile(root / "RA" / "NODE1" / "TAGLIST.RA").size(), 50u);
  EXPECT_TRUE(fs::is_directory(root / "TEMP"));

  const Bytes config = ReadHostFile(scratch.path() / "bin" / "KELVANE.CFG");
  ASSERT_EQ(config.size(), 1058u);
  EXPECT_EQ(GetString(config, 256), "C:\\RA\\FILEBASE\\");
  EXPECT_EQ(config[1057], 0);

  // The real file and its header agree on size and date.
  const fs::path host_readme = root / "FILES" / "TEXTS" / "README.TXT";
  EXPECT_EQ(fs::file_size(host_readme), 7u);
  EXPECT_EQ(HostFileTime(host_readme), (DosDateTime{1997, 8, 9, 10, 11, 12}));
  const Bytes header = ReadHostFile(root / "RA" / "FILEBASE" / "HDR" / "FDB2.HDR");
  EXPECT_EQ(GetU32(header, 13), 7u);
  EXPECT_EQ(GetU32(header, 61), PackDosDateTime({1997, 8, 9, 10, 11, 12}));
}

TEST(BoardBuilder, TakesSizeAndDateOfFilesAlreadyOnDisk) {
  ScratchDir scratch;
  // With kStoredWord the area number is written into the record and no slots are padded, so area 9
  // is the first record, as the last check confirms.
  BoardBuilder board(scratch.path(), Numbering::kStoredWord);
  const fs::path archive = scratch.path() / "FILES" / "DEMO.ZIP";
  // The archive and its time must exist before Write, because the header of the first entry takes
  // both from the disk.
  WriteHostFile(archive, std::string(1234, 'z'));
  SetHostFileTime(archive, DosDateTime{1995, 12, 24, 18, 30, 0});
  AreaSpec area;
  area.number = 9;
  area.path = "C:\\FILES";
  FileSpec zip;
  zip.name = "DEMO.ZIP";
  FileSpec missing;
  missing.name = "GONE.ZIP";
  FileSpec fixed;
  fixed.name = "DEMO.ZIP";
  fixed.size = 5;
  board.AddArea(area, {zip, missing, fixed});
  board.Write();

  const Bytes header = ReadHostFile(scratch.path() / "RA" / "FILEBASE" / "HDR" / "FDB9.HDR");
  ASSERT_EQ(header.size(), 3 * 194u);
  EXPECT_EQ(GetU32(header, 13), 1234u);
  EXPECT_EQ(GetU32(header, 61), PackDosDateTime({1995, 12, 24, 18, 30, 0}));
  EXPECT_EQ(GetU32(header, 194 + 13), 0u);  // nothing on disk, nothing set
  EXPECT_EQ(GetU32(header, 194 + 61), PackDosDateTime(kDefaultFileDate));
  EXPECT_EQ(GetU32(header, 2 * 194 + 13), 5u);  // a size the FileSpec sets stays
  // The board's own description carries the size found on disk too, not just the encoded header.
  EXPECT_EQ(board.areas()[0].files[0].size, 1234);
  EXPECT_EQ(GetU16(ReadHostFile(scratch.path() / "RA" / "FILES.RA"), 0), 9);
}

}  // namespace
}  // namespace testsupport
