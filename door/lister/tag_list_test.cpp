/*
 * Checks the tag list first in memory, then through TAGLIST.RA on disk. The in-memory tests mostly
 * use headers that set just a name and a size; where whole records matter, the expected bytes come
 * from the fixture writers and not from the code under test. The file tests map drive C: to a
 * scratch directory, load and save through DOS paths, and read or write the host file directly to
 * see what really reached the disk.
 */
#include "door/lister/tag_list.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/drive_map.h"
#include "testsupport/filebase_writer.h"
#include "testsupport/host_files.h"
#include "testsupport/session_writer.h"

namespace kelvane {
namespace {

// The name may have at most 12 characters: nothing here checks it, and a longer one would run into
// the size at bytes 13 to 16.
FileHeader Header(std::string_view name, std::int32_t size) {
  FileHeader header;
  header.bytes[0] = static_cast<std::uint8_t>(name.size());
  std::memcpy(header.bytes.data() + 1, name.data(), name.size());
  // Made unsigned so that the shifts are plain for negative sizes too. The low byte goes first
  // whatever the host's byte order: 5000 is stored as 88 13 00 00, and -5000 as 78 EC FF FF.
  const auto raw = static_cast<std::uint32_t>(size);
  for (int i = 0; i < 4; ++i) header.bytes[13 + i] = static_cast<std::uint8_t>(raw >> (8 * i));
  return header;
}

FileHeader HeaderOf(const testsupport::FileSpec& file) {
  const testsupport::Bytes bytes = testsupport::EncodeFileHeader(file, 0x1234);
  FileHeader header;
  // The length comes from the encoder, so its record must fit into header.bytes.
  std::copy(bytes.begin(), bytes.end(), header.bytes.begin());
  return header;
}

// The entry the door makes is the record the BBS expects for the file:
// compared byte by byte with the fixture writers' TAGLIST.RA record, over a
// header whose unlisted bytes all hold a pattern.
TEST(MakeTagEntryTest, MatchesTheTagListRecordOfTheFile) {
  testsupport::FileSpec file;
  file.name = "DOORKIT.ZIP";
  file.size = 102400;
  file.date = testsupport::DosDateTime{1996, 3, 5, 17, 30, 22};
  file.byte_71 = 0xA5;
  // Six characters in a field of 15, so the byte comparison also covers the nine that follow the
  // text, which must be zero in the entry.
  file.text_72 = "secret";
  file.word_168 = 0xBEEF;
  file.filler = testsupport::Filler::kPattern;
  // The two bytes of the area differ, so storing them in the wrong order would show.
  TagEntry entry = MakeTagEntry(HeaderOf(file), 0x0302);
  EXPECT_EQ(entry.TagRecord(), 0);
  entry.SetTagRecord(17);
  const testsupport::Bytes expected = testsupport::EncodeTagEntry(testsupport::TagSpecFor(file, 0x0302, 17));
  EXPECT_EQ(testsupport::Bytes(entry.bytes.begin(), entry.bytes.end()), expected);
  EXPECT_EQ(entry.TagName(), "DOORKIT.ZIP");
  EXPECT_EQ(entry.TagArea(), 0x0302);
  EXPECT_EQ(entry.TagSize(), 102400);
  EXPECT_EQ(entry.TagDate(), testsupport::HeaderFileDate(file));
}

TEST(MakeTagEntryTest, ClampsDamagedLengthBytes) {
  // The name fills its field exactly, so after the length is clamped from 40 to 12 it reads back
  // whole.
  FileHeader header = Header("ABCDEFGHIJKL", 10);
  header.bytes[0] = 40;
  header.bytes[72] = 99;
  const TagEntry entry = MakeTagEntry(header, 1);
  EXPECT_EQ(entry.bytes[0], 12);
  // Byte 13 of the entry is the length of the second string, clamped from 99 to its capacity of
  // 15.
  EXPECT_EQ(entry.bytes[13], 15);
  EXPECT_EQ(entry.TagName(), "ABCDEFGHIJKL");
}

TEST(TagListTest, AllowanceLimitsTagging) {
  struct Case {
    std::uint16_t limit;
    std::int32_t size;
    TagOutcome outcome;
  };
  // The largest size counts as 2097151 kilobytes. Cut to 16 bits that would be 65535 and would
  // just fit the limit beside it, so this row shows that the comparison is made at full width.
  const Case cases[] = {
      {100, 102400, TagOutcome::kAdded},          // exactly 100 kilobytes
      {100, 103424, TagOutcome::kOverAllowance},  // 101 kilobytes
      {100, 103423, TagOutcome::kAdded},          // rounds down to 100
      {0, 1023, TagOutcome::kAdded},              // below 1024 bytes counts 0
      {0, 1024, TagOutcome::kOverAllowance},
      {65535, 0x7FFFFFFF, TagOutcome::kOverAllowance},
      {0, -5000, TagOutcome::kAdded},  // a damaged negative size counts 0
  };
  for (const Case& c : cases) {
    // A new list for each case, so that KbLeft equals the limit.
    TagList list;
    EXPECT_EQ(list.TagFile(Header("FILE.ZIP", c.size), 1, 1, c.limit), c.outcome) << c.limit << " " << c.size;
    EXPECT_EQ(list.size(), c.outcome == TagOutcome::kAdded ? 1u : 0u);
  }
}

TEST(TagListTest, FullAllowanceLeavesOnlySmallFiles) {
  TagList list;
  // 102400 / 1024 is exactly 100, which uses up the limit.
  ASSERT_EQ(list.TagFile(Header("BIG.ZIP", 102400), 1, 1, 100), TagOutcome::kAdded);
  EXPECT_EQ(list.KbLeft(100), 0);
  EXPECT_EQ(list.TagFile(Header("MORE.ZIP", 1024), 2, 1, 100), TagOutcome::kOverAllowance);
  // Counts 0 kilobytes, so it passes with 0 left; it raises the count to 2 but leaves the sum at
  // 100.
  EXPECT_EQ(list.TagFile(Header("TINY.TXT", 1023), 3, 1, 100), TagOutcome::kAdded);
  EXPECT_EQ(list.TaggedCount(), 2);
  EXPECT_EQ(list.TaggedKb(), 100);
}

TEST(TagListTest, SameFileTwiceIsRefusedAndStaysTagged) {
  TagList list;
  const FileHeader header = Header("TWICE.ZIP", 5000);
  ASSERT_EQ(list.TagFile(header, 4, 1, 1000), TagOutcome::kAdded);
  // The first tag took 4 of the 1000 kilobytes, so this refusal cannot come from the allowance.
  EXPECT_EQ(list.TagFile(header, 4, 1, 1000), TagOutcome::kAlreadyTagged);
  EXPECT_EQ(list.TagFile(header, 4, 2, 1000), TagOutcome::kAlreadyTagged) << "the area is not compared";
  EXPECT_EQ(list.size(), 1u);
  EXPECT_TRUE(list.IsTagged(header));
}

TEST(TagListTest, NameComparisonIsExactAndCaseSensitive) {
  TagList list;
  ASSERT_EQ(list.TagFile(Header("FILE.ZIP", 5000), 1, 1, 1000), TagOutcome::kAdded);
  EXPECT_TRUE(list.IsTagged(Header("FILE.ZIP", 5000)));
  EXPECT_FALSE(list.IsTagged(Header("file.zip", 5000)));
  // A name that is merely the beginning of the tagged one does not match.
  EXPECT_FALSE(list.IsTagged(Header("FILE.ZI", 5000)));
  // 5000 and 5001 bytes both count as 4 kilobytes, so this shows that the exact size is compared.
  EXPECT_FALSE(list.IsTagged(Header("FILE.ZIP", 5001)));
  EXPECT_FALSE(list.UntagFile(Header("file.zip", 5000)));
}

// Two files of equal name and size in two areas: both can be tagged when
// their records differ, both show as tagged, and untagging either removes
// the newer entry.
TEST(TagListTest, EqualFilesInTwoAreas) {
  TagList list;
  const FileHeader same = Header("SAME.ZIP", 20000);
  ASSERT_EQ(list.TagFile(same, 3, 1, 1000), TagOutcome::kAdded);
  // Record 8 against record 3 is what lets this through the duplicate test.
  ASSERT_EQ(list.TagFile(same, 8, 2, 1000), TagOutcome::kAdded);
  EXPECT_TRUE(list.IsTagged(same));
  EXPECT_TRUE(list.UntagFile(same));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.Entry(0).TagArea(), 1) << "the newer entry (area 2) went";
  EXPECT_EQ(list.Entry(0).TagRecord(), 3);
  // The entry from area 1 still matches by name and size, so the file goes on showing as tagged.
  EXPECT_TRUE(list.IsTagged(same));
}

TEST(TagListTest, UntagWalksOnlyWhenTheNewestDoesNotMatch) {
  const FileHeader a = Header("A.ZIP", 1000);
  const FileHeader b = Header("B.ZIP", 1000);
  TagList list;
  list.TagFile(a, 1, 1, 1000);
  list.TagFile(b, 2, 1, 1000);
  list.TagFile(a, 3, 1, 1000);
  list.TagFile(b, 4, 1, 1000);     // newest first: b4 a3 b2 a1
  EXPECT_TRUE(list.UntagFile(a));  // the newest is b: every a goes
  // The entries that stay keep their order, b4 in front of b2; the next UntagFile(b) depends on
  // that to take b4 alone.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.Entry(0).TagRecord(), 4);
  EXPECT_EQ(list.Entry(1).TagRecord(), 2);
  EXPECT_TRUE(list.UntagFile(b));  // the newest is b: only it goes
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.Entry(0).TagRecord(), 2);
  EXPECT_FALSE(list.UntagFile(a));
  EXPECT_TRUE(list.UntagFile(b));
  EXPECT_FALSE(list.UntagFile(b)) << "an empty list removes nothing";
}

TEST(TagListTest, EntriesAreNewestFirstAndRemovableByIndex) {
  TagList list;
  for (std::uint16_t record = 1; record <= 4; ++record) {
    // Size 0 counts 0 kilobytes, so even a limit of 0 lets all four in. The outcome is not looked
    // at here; the names and the size checked below depend on it.
    list.TagFile(Header("F" + std::to_string(record), 0), record, 1, 0);
  }
  EXPECT_EQ(list.Entry(0).TagName(), "F4");
  EXPECT_EQ(list.Entry(3).TagName(), "F1");
  // Index 1 is F3, the second newest. Counting from the oldest would have removed F2 instead.
  list.RemoveAt(1);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list.Entry(0).TagName(), "F4");
  EXPECT_EQ(list.Entry(1).TagName(), "F2");
  list.RemoveAt(7);  // past the end: nothing
  EXPECT_EQ(list.size(), 3u);
}

TEST(TagListTest, TaggedKbSumsRoundedKilobytesAndWraps) {
  TagList list;
  TagEntry entry;
  // Writes the size straight into the entry and skips TagFile, whose allowance would stop the sum
  // before it wraps: after 40000 kilobytes even the highest limit leaves 25535, too few for 30000.
  // One entry serves for all calls because AddNewest stores a copy.
  auto add = [&](std::int32_t size) {
    const auto raw = static_cast<std::uint32_t>(size);
    for (int i = 0; i < 4; ++i) entry.bytes[34 + i] = static_cast<std::uint8_t>(raw >> (8 * i));
    list.AddNewest(entry);
  };
  add(1023);
  add(1023);
  EXPECT_EQ(list.TaggedKb(), 0) << "each entry is rounded down on its own";
  add(40000 * 1024);
  add(30000 * 1024);
  EXPECT_EQ(list.TaggedKb(), 70000 - 65536);
  EXPECT_EQ(list.KbLeft(5000), 5000 - 4464);
  EXPECT_EQ(list.KbLeft(4000), 0);
  // A negative size must add 0; counted as -2 it would pull the sum down to 4462.
  add(-2048);
  EXPECT_EQ(list.TaggedKb(), 70000 - 65536);
}

TEST(TransferTimeTest, Table) {
  struct Case {
    std::uint16_t kilobytes;
    std::uint16_t baud;
    const char* text;
  };
  // The rows with 65535 kilobytes try the largest input. At 300 baud, 2236928 seconds are 37282
  // minutes and 8 seconds. At 5 baud the tenth is 0, so 1440 is used: 67107840 / 1440 = 46602.67,
  // rounded to 46603, which is 776 minutes and 43 seconds.
  const Case cases[] = {
      {0, 9600, "0000:00"},      {150, 9600, "0002:40"},  // 153600 / 960 = 160 seconds
      {150, 0, "0001:47"},                                // a local logon: 1440 per second, 106.67 rounds up
      {1, 14400, "0000:01"},                              // 1024 / 1440 = 0.71
      {3, 28800, "0000:01"},                              // 3072 / 2880 = 1.07
      {45, 19200, "0000:24"},                             // 46080 / 1920 = 24
      {1, 2048, "0000:05"},                               // 1024 / 204 = 5.02
      {65535, 300, "37282:08"},                           // 67107840 / 30 = 2236928 seconds: 5 minute digits
      {65535, 5, "0776:43"},                              // below 10 bits per second: as a local logon
      {65535, 10, "1118464:00"},                          // one character per second: longer than 7, left so
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TransferTimeText(c.kilobytes, c.baud), c.text) << c.kilobytes << " kb at " << c.baud;
  }
}

// An exact half is where the rounding rule shows: (2 * 1024 + 2048) / (2 * 2048) is exactly 1,
// while plain division of 1024 by 2048 would give 0.
TEST(TransferTimeTest, RoundsHalvesUp) {
  // 1024 bytes at 2048 characters per second (20480 baud) is 0.5 seconds.
  EXPECT_EQ(TransferTimeText(1, 20480), "0000:01");
  // 3 kilobytes at 6144 per second: 0.5 seconds again.
  EXPECT_EQ(TransferTimeText(3, 61440), "0000:01");
}

TEST(TransferTimeTest, UsesTheTaggedKilobytes) {
  TagList list;
  list.TagFile(Header("A.ZIP", 150 * 1024), 1, 1, 1000);
  EXPECT_EQ(list.TransferTime(9600), "0002:40");
}

// The other fields hold the same nonzero values in every record, so tests tell records apart by
// name, size and record number, and a field lost on the way to or from the file would still show
// in a byte comparison.
testsupport::TagSpec Tag(std::string name, std::int32_t size, std::uint16_t record) {
  testsupport::TagSpec tag;
  tag.name = std::move(name);
  tag.size = size;
  tag.record = record;
  tag.area = 3;
  tag.date = 0x20650000;
  tag.text_13 = "pw";
  tag.byte_29 = 9;
  tag.word_42 = 0x1234;
  return tag;
}

class TagListFileTest : public ::testing::Test {
 protected:
  // Ends in a backslash because the file name is put straight after it, with no separator added.
  static constexpr std::string_view kSessionDir = "C:\\RA\\NODE1\\";

  // Makes the node directory but no tag list, so a test that needs a file has to write it first.
  // GoogleTest builds a new fixture for each test, so no test sees the files of another through
  // these members.
  void SetUp() override {
    drives_.Map('C', scratch_.path().string());
    std::filesystem::create_directories(NodeDir());
  }

  std::filesystem::path NodeDir() const { return scratch_.path() / "RA" / "NODE1"; }
  std::filesystem::path TagFile() const { return NodeDir() / "TAGLIST.RA"; }

  testsupport::ScratchDir scratch_{"tag-list-test"};
  platform::DriveMap drives_;  // C: mapped for the test
};

TEST_F(TagListFileTest, MissingFileIsAnEmptyList) {
  TagList list;
  // Put in beforehand to show that a load without a file empties the list and does not merely add
  // nothing.
  list.AddNewest(TagEntry{});
  const TagListLoadResult result = LoadTagList(drives_, kSessionDir, list);
  EXPECT_EQ(result.outcome, TagListLoadOutcome::kNoFile);
  EXPECT_TRUE(list.empty());
}

// Loading reverses the file's order; saving writes newest first, so each
// load and save of an unchanged list reverses the file. Every byte of a
// loaded record is carried through, the unused tail included.
TEST_F(TagListFileTest, LoadReversesAndSaveWritesNewestFirst) {
  testsupport::TagSpec c = Tag("C.ZIP", 3000, 3);
  // Fills the four bytes that MakeTagEntry would set to zero, to show that a loaded record is not
  // rebuilt from its fields.
  c.patches.push_back({46, {1, 2, 3, 4}});
  const std::vector<testsupport::TagSpec> file_order = {Tag("A.ZIP", 1000, 1), Tag("B.ZIP", 2000, 2), c};
  testsupport::WriteHostFile(TagFile(), testsupport::EncodeTagList(file_order));

  TagList list;
  ASSERT_EQ(LoadTagList(drives_, kSessionDir, list).outcome, TagListLoadOutcome::kLoaded);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list.Entry(0).TagName(), "C.ZIP");
  EXPECT_EQ(list.Entry(1).TagName(), "B.ZIP");
  EXPECT_EQ(list.Entry(2).TagName(), "A.ZIP");
  EXPECT_EQ(list.Entry(0).TagRecord(), 3);
  // 1000, 2000 and 3000 bytes round down to 0, 1 and 2 kilobytes.
  EXPECT_EQ(list.TaggedKb(), 0 + 1 + 2);

  ASSERT_EQ(SaveTagList(drives_, kSessionDir, list).outcome, TagListSaveOutcome::kSaved);
  EXPECT_EQ(testsupport::ReadHostFile(TagFile()), testsupport::EncodeTagList({c, file_order[1], file_order[0]}));

  // The file now runs C, B, A. Loading appends in that order, so A, the last record, becomes the
  // newest entry.
  TagList again;
  ASSERT_EQ(LoadTagList(drives_, kSessionDir, again).outcome, TagListLoadOutcome::kLoaded);
  EXPECT_EQ(again.Entry(0).TagName(), "A.ZIP");
  EXPECT_EQ(again.Entry(2).TagName(), "C.ZIP");
}

TEST_F(TagListFileTest, SavedTagsAreTheRecordsOfTheTaggedFiles) {
  testsupport::FileSpec first;
  first.name = "FIRST.ZIP";
  first.size = 4096;
  first.text_72 = "abc";
  testsupport::FileSpec second;
  second.name = "SECOND.ARJ";
  second.size = 10;
  second.byte_71 = 1;
  TagList list;
  ASSERT_EQ(list.TagFile(HeaderOf(first), 2, 7, 100), TagOutcome::kAdded);
  ASSERT_EQ(list.TagFile(HeaderOf(second), 5, 7, 100), TagOutcome::kAdded);
  ASSERT_EQ(SaveTagList(drives_, kSessionDir, list).outcome, TagListSaveOutcome::kSaved);
  // SECOND.ARJ was tagged last, so its record must come first in the file.
  EXPECT_EQ(testsupport::ReadHostFile(TagFile()),
            testsupport::EncodeTagList({testsupport::TagSpecFor(second, 7, 5), testsupport::TagSpecFor(first, 7, 2)}));
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(NodeDir()), std::filesystem::directory_iterator()), 1);
}

// Beside a lower-case exitinfo.bbs (a Linux BBS's node directory, with an
// upper-case KELVANE.TXT of the sysop's in it) the tag list is taglist.ra:
// read and written under that name, while a TAGLIST.RA an older door left
// there is neither read nor written.
TEST_F(TagListFileTest, TheFileTakesTheCaseOfTheExitInfoBesideIt) {
  // This test needs a host file system that tells upper and lower case apart; otherwise taglist.ra
  // and TAGLIST.RA would be one file.
  testsupport::WriteHostFile(NodeDir() / "exitinfo.bbs", testsupport::Bytes(2363, 0));
  testsupport::WriteHostFile(NodeDir() / "KELVANE.TXT", std::string_view("x"));
  const testsupport::Bytes stale = testsupport::EncodeTagList({Tag("STALE.ZIP", 1, 1)});
  testsupport::WriteHostFile(TagFile(), stale);
  TagList list;
  EXPECT_EQ(LoadTagList(drives_, kSessionDir, list).outcome, TagListLoadOutcome::kNoFile);
  EXPECT_TRUE(list.empty());

  const testsupport::Bytes fresh = testsupport::EncodeTagList({Tag("NEW.ZIP", 2, 1)});
  testsupport::WriteHostFile(NodeDir() / "taglist.ra", fresh);
  ASSERT_EQ(LoadTagList(drives_, kSessionDir, list).outcome, TagListLoadOutcome::kLoaded);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.Entry(0).TagName(), "NEW.ZIP");
  // Removed so that the save finds no lower-case tag list to follow and must take the case from
  // exitinfo.bbs. With one entry the order cannot change, so the saved bytes can be compared with
  // fresh directly.
  std::filesystem::remove(NodeDir() / "taglist.ra");
  ASSERT_EQ(SaveTagList(drives_, kSessionDir, list).outcome, TagListSaveOutcome::kSaved);
  EXPECT_EQ(testsupport::ReadHostFile(NodeDir() / "taglist.ra"), fresh);
  EXPECT_EQ(testsupport::ReadHostFile(TagFile()), stale);
}

TEST_F(TagListFileTest, EmptyListSavesAnEmptyFile) {
  // An old record is there first, so an empty result proves that saving an empty list replaces the
  // file and does not skip the write.
  testsupport::WriteHostFile(TagFile(), testsupport::EncodeTagList({Tag("OLD.ZIP", 1, 1)}));
  ASSERT_EQ(SaveTagList(drives_, kSessionDir, TagList{}).outcome, TagListSaveOutcome::kSaved);
  EXPECT_TRUE(testsupport::ReadHostFile(TagFile()).empty());
}

TEST_F(TagListFileTest, APartRecordAtTheEndIsPassedOver) {
  testsupport::Bytes bytes = testsupport::EncodeTagList({Tag("A.ZIP", 1, 1), Tag("B.ZIP", 2, 2)});
  // Cuts the 100 bytes down to one whole record and the first 20 bytes of B.ZIP.
  bytes.resize(50 + 20);
  testsupport::WriteHostFile(TagFile(), bytes);
  TagList list;
  const TagListLoadResult result = LoadTagList(drives_, kSessionDir, list);
  EXPECT_EQ(result.outcome, TagListLoadOutcome::kLoaded);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.Entry(0).TagName(), "A.ZIP");
}

TEST_F(TagListFileTest, FileThatCannotBeCreatedIsNotAnError) {
  TagList list;
  list.TagFile(Header("A.ZIP", 10), 1, 1, 100);
  // NODE9 was not made in SetUp. The save must report that the file could not be created, and must
  // not make the directory to get round it.
  const TagListSaveResult result = SaveTagList(drives_, "C:\\RA\\NODE9\\", list);
  EXPECT_EQ(result.outcome, TagListSaveOutcome::kNotCreated);
  EXPECT_FALSE(std::filesystem::exists(scratch_.path() / "RA" / "NODE9"));
}

// Tags loaded from an earlier start may add up to more than today's
// allowance: nothing but files below 1024 bytes can be tagged until some are
// untagged.
TEST_F(TagListFileTest, EarlierTagsOverTheAllowance) {
  testsupport::WriteHostFile(TagFile(),
                             testsupport::EncodeTagList({Tag("A.ZIP", 300 * 1024, 1), Tag("B.ZIP", 100 * 1024, 2)}));
  TagList list;
  ASSERT_EQ(LoadTagList(drives_, kSessionDir, list).outcome, TagListLoadOutcome::kLoaded);
  EXPECT_EQ(list.TaggedKb(), 400);
  EXPECT_EQ(list.KbLeft(250), 0);
  EXPECT_EQ(list.TagFile(Header("C.ZIP", 1024), 3, 1, 250), TagOutcome::kOverAllowance);
  EXPECT_EQ(list.TagFile(Header("D.ZIP", 1023), 4, 1, 250), TagOutcome::kAdded);
  // A.ZIP is the oldest entry and D.ZIP the newest, so this goes through the whole list. B.ZIP's
  // 100 kilobytes and D.ZIP's 0 remain, which leaves 150 of 250.
  EXPECT_TRUE(list.UntagFile(Header("A.ZIP", 300 * 1024)));
  EXPECT_EQ(list.KbLeft(250), 150);
  // The same file that was refused above now fits: it needs 1 kilobyte of the 150.
  EXPECT_EQ(list.TagFile(Header("C.ZIP", 1024), 3, 1, 250), TagOutcome::kAdded);
}

}  // namespace
}  // namespace kelvane
