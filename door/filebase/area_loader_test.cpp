#include "door/filebase/area_loader.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "door/filebase/folded_search.h"
#include "testsupport/board_builder.h"
#include "testsupport/host_files.h"
#include "testsupport/large_board.h"
#include "testsupport/program_drives.h"

namespace kelvane {
namespace {

using namespace std::string_literals;
using testsupport::AreaFilesOnDisk;
using testsupport::BoardBuilder;
using testsupport::FileSpec;

// The lines reach the description file joined by CR LF and closed by a NUL, so {"bbbb", "cc"}
// takes 9 bytes.
FileSpec File(std::string name, std::vector<std::string> lines) {
  FileSpec file;
  file.name = std::move(name);
  file.description = std::move(lines);
  return file;
}

// The bytes are given exactly as the scan should meet them, so a case that wants a closing NUL has
// to carry it in the string.
FileSpec RawFile(std::string name, std::string raw_description) {
  FileSpec file;
  file.name = std::move(name);
  file.raw_description = std::move(raw_description);
  return file;
}

// The description is a single line, so a listing of such files has as many lines as files.
FileSpec DatedFile(std::string name, int year, int month, int day) {
  FileSpec file = File(std::move(name), {"dated"});
  file.date = testsupport::DosDateTime{year, month, day, 10, 0, 0};
  return file;
}

// Positions count from 1 and both ends are included, so an empty line has end equal to start - 1.
// The defaulted comparison is what lets whole vectors of spans go into one EXPECT_EQ.
struct Span {
  std::uint32_t start;
  std::uint32_t end;
  std::uint8_t first;
  friend bool operator==(const Span&, const Span&) = default;
};

// Found by the test library when a comparison fails. The cast to int matters: a std::uint8_t would
// be streamed as a raw character, and 0 or 1 would be unreadable.
std::ostream& operator<<(std::ostream& out, const Span& span) {
  return out << "{" << span.start << ", " << span.end << ", " << int{span.first} << "}";
}

// Each block loop the loader may go through descriptions with, the widest
// set back at the end.
struct EachBlockLoop {
  static constexpr BlockLoop kLoops[] = {BlockLoop::kWidest, BlockLoop::k16Bytes, BlockLoop::kByteByByte};
  ~EachBlockLoop() { UseBlockLoop(BlockLoop::kWidest); }
  const BlockLoop* begin() const { return kLoops; }
  const BlockLoop* end() const { return kLoops + 3; }
};

std::string LoopName(BlockLoop loop) {
  switch (loop) {
    case BlockLoop::kWidest:
      return "widest block loop";
    case BlockLoop::k16Bytes:
      return "16-byte block loop";
    case BlockLoop::kByteByByte:
      return "byte by byte";
  }
  return "?";
}

class AreaLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_.emplace('C', scratch_.path());
    listing_ = AreaListing::Allocate();
    ASSERT_NE(listing_, nullptr);
    context_.FileBaseDir = BoardBuilder::kFileBaseDir;
    context_.SystemDir = BoardBuilder::kSystemDir;
    context_.CurrentArea = 1;
  }
  void TearDown() override { drive_.reset(); }

  // Writes a board whose area 1 holds `files`.
  void WriteArea(std::vector<FileSpec> files, AreaFilesOnDisk on_disk = AreaFilesOnDisk::kHeaderAndText) {
    // A fresh builder on each call lets a loop write area 1 anew for every case.
    BoardBuilder board(scratch_.path());
    testsupport::AreaSpec area;
    area.number = 1;
    area.name = "Test area";
    board.AddArea(area, std::move(files), on_disk);
    board.Write();
  }

  // Turns a name such as HDR\FDB1.HDR, relative to the file base, into the host's path, so a test
  // can cut or remove a file behind the loader's back. The builder serves only for the path; its
  // Write is not called.
  std::filesystem::path HostFile(const std::string& name) const {
    return BoardBuilder(scratch_.path()).HostPath(std::string(BoardBuilder::kFileBaseDir) + name);
  }

  // Values left in filters_ have no effect unless the matching flag is passed, which the tests use
  // to show that a filter is really off.
  AreaLoadResult Load(bool keyword_filter = false, bool date_filter = false) {
    return LoadArea(context_, filters_, keyword_filter, date_filter, *listing_);
  }

  // Flattens the listing across all files; a first value of 1 marks where the next file begins.
  std::vector<Span> Spans() const {
    std::vector<Span> spans;
    for (std::uint16_t n = 1; n <= listing_->LineCount(); ++n) {
      const ListLine& line = listing_->Line(n);
      spans.push_back({line.StartPos, line.EndPos, line.FirstLine});
    }
    return spans;
  }

  // The names of the listed files, one per file, in listing order.
  std::vector<std::string> ListedFiles() const {
    std::vector<std::string> names;
    for (std::uint16_t n = 1; n <= listing_->LineCount(); ++n) {
      const ListLine& line = listing_->Line(n);
      // Even an empty description gives one line, so counting first lines names every listed file
      // exactly once.
      if (line.FirstLine) names.push_back(listing_->HeaderOf(line).FileName());
    }
    return names;
  }

  // The text of every listed line as the page drawing shows it: the file's
  // description read again, then the line's bytes without CR and LF.
  std::vector<std::string> LineTexts() {
    platform::DosFile text;
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    EXPECT_EQ(platform::DosFile::OpenForReading(TextPath(context_.FileBaseDir, context_.CurrentArea), text),
              platform::DosError::kNone);
    std::vector<std::string> texts;
    for (std::uint16_t n = 1; n <= listing_->LineCount(); ++n) {
      const ListLine& line = listing_->Line(n);
      // DescBuffer holds one description at a time, so it is read again at each file's first line
      // and the file's later lines are cut from the same bytes. This relies on a file's lines
      // standing together in the listing, first line first.
      if (line.FirstLine) {
        EXPECT_FALSE(listing_->ReadDescription(text, listing_->HeaderOf(line)).failed());
      }
      std::string shown;
      // A line's span takes in the CR that ends it and the LF left over from the line before. For
      // "ABC\r\nDEF" the second line is bytes 5 to 8, LF D E F, and comes out as "DEF".
      for (std::uint8_t b : listing_->LineBytes(line)) {
        if (b != 13 && b != 10) shown += static_cast<char>(b);
      }
      texts.push_back(shown);
    }
    return texts;
  }

  testsupport::ScratchDir scratch_{"area-loader-test"};
  std::optional<testsupport::ProgramDrive> drive_;  // C: mapped for the test
  std::unique_ptr<AreaListing> listing_;
  FileBaseContext context_;
  SearchFilters filters_;
};

// The lines one description gives, positions counted from 1 in the bytes
// read at its DescPtr.
TEST_F(AreaLoaderTest, DescriptionScan) {
  struct Case {
    const char* what;
    std::string raw;
    std::vector<Span> spans;
  };
  const std::string long_line(2100, 'x');
  const std::vector<Case> cases = {
      // A CR ends its line and belongs to it; the next line starts right
      // after it. The LF at 5 is no character of either line.
      {"CR LF", "ABC\r\nDEF\0"s, {{1, 4, 1}, {5, 8, 0}}},
      {"NUL at DescPtr", "\0"s, {{1, 0, 1}}},
      {"CR before the NUL", "ABC\r\0"s, {{1, 4, 1}, {5, 4, 0}}},
      {"two CRs", "\r\r\0"s, {{1, 1, 1}, {2, 2, 0}, {3, 2, 0}}},
      {"LF inside a line", "A\nB\rC\0"s, {{1, 4, 1}, {5, 5, 0}}},
      {"ended by the end of the file", "ABC", {{1, 3, 1}}},
      {"cut at 2048 bytes", long_line + "\0"s, {{1, 2048, 1}}},
      {"exactly 2048 bytes", std::string(2048, 'y') + "\0"s, {{1, 2048, 1}}},
      {"2047 bytes and a CR", std::string(2047, 'z') + "\r"s, {{1, 2048, 1}, {2049, 2048, 0}}},
  };
  for (const Case& c : cases) {
    WriteArea({RawFile("ONE.ZIP", c.raw)});
    for (const BlockLoop loop : EachBlockLoop()) {
      UseBlockLoop(loop);
      ASSERT_TRUE(Load().ok()) << c.what;
      EXPECT_EQ(Spans(), c.spans) << c.what << ", " << LoopName(loop);
    }
  }
}

TEST_F(AreaLoaderTest, LinesBelongToTheirFilesInFileOrder) {
  WriteArea({File("FIRST.ZIP", {"First file", "second line", "third line"}), File("SECOND.ARJ", {"Only line"}),
             File("THIRD.LZH", {"", "after an empty line"})});
  const AreaLoadResult result = Load();
  ASSERT_EQ(result.outcome, AreaLoadOutcome::kLoaded);
  EXPECT_FALSE(result.stopped_at_line_limit);
  EXPECT_EQ(listing_->HeaderCount(), 3);
  ASSERT_EQ(listing_->LineCount(), 6);
  // Three, one and two lines make six. With no filter on, record number and header slot are both
  // the file's place in the header file, counted from 1.
  const std::uint16_t expected_record[] = {1, 1, 1, 2, 3, 3};
  const std::uint8_t expected_first[] = {1, 0, 0, 1, 1, 0};
  for (std::uint16_t n = 1; n <= 6; ++n) {
    EXPECT_EQ(listing_->Line(n).RecordNo, expected_record[n - 1]) << n;
    EXPECT_EQ(listing_->Line(n).HeaderSlot, expected_record[n - 1]) << n;
    EXPECT_EQ(listing_->Line(n).FirstLine, expected_first[n - 1]) << n;
  }
  EXPECT_EQ(LineTexts(), (std::vector<std::string>{"First file", "second line", "third line", "Only line", "",
                                                   "after an empty line"}));
}

TEST_F(AreaLoaderTest, DescBufferHoldsTheLastDescriptionRead) {
  WriteArea({File("A.ZIP", {"aaa"}), File("B.ZIP", {"bbbb", "cc"})});
  ASSERT_TRUE(Load().ok());
  const std::string last = "bbbb\r\ncc"s;
  // B is last both in the headers and in the description file, so the read made for it stops at
  // the end of the file: 8 bytes of text and the NUL make 9.
  ASSERT_EQ(listing_->DescBytes(), last.size() + 1) << "the read runs to the end of the file, NUL included";
  EXPECT_EQ(std::string(listing_->DescBuffer().begin(), listing_->DescBuffer().begin() + last.size()), last);
}

TEST_F(AreaLoaderTest, MissingDescriptionFileListsEmptyWithoutMessage) {
  // The header file is present and holds a record, yet HeaderCount must stay 0: without
  // descriptions no header is taken into the listing.
  WriteArea({File("A.ZIP", {"aaa"})}, AreaFilesOnDisk::kHeaderOnly);
  const AreaLoadResult result = Load();
  EXPECT_EQ(result.outcome, AreaLoadOutcome::kNoDescriptionFile);
  EXPECT_TRUE(result.ok());
  EXPECT_TRUE(result.fatal_message.empty());
  EXPECT_EQ(listing_->HeaderCount(), 0);
  EXPECT_EQ(listing_->LineCount(), 0);

  WriteArea({}, AreaFilesOnDisk::kNeither);
  // The header file from the first half of the test may still be in the directory, so it is
  // removed by hand; remove does not throw if it is already gone. With both files absent the
  // missing description file decides the outcome, not the fatal header error.
  std::filesystem::remove(HostFile("HDR\\FDB1.HDR"));
  EXPECT_EQ(Load().outcome, AreaLoadOutcome::kNoDescriptionFile);
}

TEST_F(AreaLoaderTest, MissingHeaderFileIsFatalWithItsPath) {
  WriteArea({File("A.ZIP", {"aaa"})}, AreaFilesOnDisk::kTextOnly);
  context_.CurrentArea = 1;
  const AreaLoadResult result = Load();
  EXPECT_EQ(result.outcome, AreaLoadOutcome::kHeaderFileMissing);
  EXPECT_FALSE(result.ok());
  // The message quotes the DOS path the door works with, not the host path it is mapped to.
  EXPECT_EQ(result.fatal_message, "Unable to open the HEADER file \"C:\\RA\\FILEBASE\\HDR\\FDB1.HDR\"");
}

TEST_F(AreaLoaderTest, EmptyFilesGiveAnEmptyListing) {
  // Both files exist but hold nothing, which counts as loaded and is distinct from a description
  // file that cannot be opened.
  WriteArea({});
  const AreaLoadResult result = Load();
  EXPECT_EQ(result.outcome, AreaLoadOutcome::kLoaded);
  EXPECT_EQ(listing_->HeaderCount(), 0);
  EXPECT_EQ(listing_->LineCount(), 0);
}

TEST_F(AreaLoaderTest, AHeaderFileEndingInAPartRecordListsItsWholeRecords) {
  WriteArea({File("A.ZIP", {"aaa"}), File("B.ZIP", {"bbb"})});
  testsupport::Bytes header_file = testsupport::ReadHostFile(HostFile("HDR\\FDB1.HDR"));
  // One whole record of 194 bytes and 100 bytes of the second. The tail is dropped without being
  // reported as a failed read.
  header_file.resize(194 + 100);
  testsupport::WriteHostFile(HostFile("HDR\\FDB1.HDR"), header_file);
  const AreaLoadResult result = Load();
  EXPECT_EQ(result.outcome, AreaLoadOutcome::kLoaded);
  EXPECT_EQ(listing_->HeaderCount(), 1);
  EXPECT_EQ(listing_->LineCount(), 1);
}

TEST_F(AreaLoaderTest, OnlyTheFirstThousandHeadersAreExamined) {
  std::vector<FileSpec> files;
  for (int i = 1; i <= 1200; ++i) {
    // The first 1000 files are old, the last 200 new.
    files.push_back(DatedFile("F" + std::to_string(i) + ".ZIP", i <= 1000 ? 1990 : 1999, 1, 1));
  }
  WriteArea(files);
  // A cut-short record behind the 1000th is never read.
  testsupport::Bytes header_file = testsupport::ReadHostFile(HostFile("HDR\\FDB1.HDR"));
  header_file.resize(1000 * 194 + 50);
  testsupport::WriteHostFile(HostFile("HDR\\FDB1.HDR"), header_file);

  ASSERT_EQ(Load().outcome, AreaLoadOutcome::kLoaded);
  EXPECT_EQ(listing_->HeaderCount(), 1000);
  EXPECT_EQ(listing_->LineCount(), 1000);
  EXPECT_EQ(listing_->HeaderOf(listing_->Line(1000)).FileName(), "F1000.ZIP");

  // Rejected headers count toward the 1000 too: the new files stay unseen.
  filters_.SearchDate = 990101;
  // The old files have the date value 900101, below 990101, so no line is stored, while
  // HeaderCount still reports all 1000 headers read.
  ASSERT_EQ(Load(false, true).outcome, AreaLoadOutcome::kLoaded);
  EXPECT_EQ(listing_->HeaderCount(), 1000);
  EXPECT_EQ(listing_->LineCount(), 0);
}

TEST_F(AreaLoaderTest, DateFilter) {
  WriteArea({DatedFile("BEFORE.ZIP", 1996, 3, 4), DatedFile("THEDAY.ZIP", 1996, 3, 5),
             DatedFile("LATER.ZIP", 1997, 1, 1), DatedFile("NEWMIL.ZIP", 2001, 3, 5)});
  struct Case {
    std::int32_t search_date;
    std::vector<std::string> listed;
  };
  // The date value is (year - 1900) * 10000 + month * 100 + day, so the files stand at 960304,
  // 960305, 970101 and 1010305. Searching 960305 keeps THEDAY.ZIP because equal dates pass, and
  // 1010306 is one more than the newest file.
  const Case cases[] = {
      {960305, {"THEDAY.ZIP", "LATER.ZIP", "NEWMIL.ZIP"}},
      {991231, {"NEWMIL.ZIP"}},  // every file of 2000 or later passes a two-digit date
      {0, {"BEFORE.ZIP", "THEDAY.ZIP", "LATER.ZIP", "NEWMIL.ZIP"}},
      {-5, {"BEFORE.ZIP", "THEDAY.ZIP", "LATER.ZIP", "NEWMIL.ZIP"}},  // compared signed
      {1010306, {}},
  };
  for (const Case& c : cases) {
    filters_.SearchDate = c.search_date;
    ASSERT_TRUE(Load(false, true).ok());
    EXPECT_EQ(ListedFiles(), c.listed) << c.search_date;
    // HeaderCount counts the headers read, not the files accepted, so it is 4 even when nothing is
    // listed.
    EXPECT_EQ(listing_->HeaderCount(), 4);
  }
  filters_.SearchDate = 991231;
  ASSERT_TRUE(Load(false, false).ok());
  EXPECT_EQ(ListedFiles().size(), 4u) << "the date is not looked at with the filter off";
}

TEST_F(AreaLoaderTest, KeywordFilter) {
  // 251 characters and the four of DOOR end exactly at 255, the last character a line is compared
  // in. One more character in front pushes the final R out.
  const std::string long_prefix(251, '.');
  WriteArea({
      File("THIRD.ZIP", {"first line", "second line", "the best DOOR ever"}),
      File("SPREAD.ZIP", {"ends with AB", "C starts this one"}),
      File("LOWER.ZIP", {"a door in lower case"}),
      File("LFINSIDE.ZIP", {"DO\nOR"}),
      File("LATE.ZIP", {long_prefix + "DOOR"}),      // the keyword ends at character 255
      File("TOOLATE.ZIP", {long_prefix + "xDOOR"}),  // it would end at 256
      File("ACCENT.ZIP", {"\x82t\x82 door"}),        // CP437 e acute, t, e acute
      File("BLANKS.ZIP", {"a  door  with blanks"}),
  });
  struct Case {
    std::string keyword;
    std::vector<std::string> listed;
  };
  // The keywords go straight into filters_ without MakeSearchKeyword, which is how "door" shows
  // that the loader upper-cases only the description and expects the keyword already converted.
  const Case cases[] = {
      {"DOOR", {"THIRD.ZIP", "LOWER.ZIP", "LFINSIDE.ZIP", "LATE.ZIP", "ACCENT.ZIP", "BLANKS.ZIP"}},
      {"ABC", {}},        // a match never spans two lines
      {"door", {}},       // lines are compared in upper case
      {"\x90T\x90", {}},  // only a to z change case: e acute is no E acute
      {"\x82T\x82 DOOR", {"ACCENT.ZIP"}},
      {"A  DOOR  W", {"BLANKS.ZIP"}},
      {"A DOOR", {"LOWER.ZIP"}},
      {"", {}},  // an empty keyword occurs nowhere
      {"SECOND LINE", {"THIRD.ZIP"}},
  };
  for (const Case& c : cases) {
    filters_.SearchKeyword = c.keyword;
    ASSERT_TRUE(Load(true, false).ok());
    EXPECT_EQ(ListedFiles(), c.listed) << c.keyword;
    EXPECT_EQ(listing_->HeaderCount(), 8);
  }
  // A file that matches keeps all its lines, those before the match included.
  filters_.SearchKeyword = "DOOR";
  // The loop left the listing of its last keyword behind, so DOOR is loaded again before the texts
  // are read.
  ASSERT_TRUE(Load(true, false).ok());
  const std::vector<std::string> texts = LineTexts();
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[0], "first line");
  EXPECT_EQ(texts[2], "the best DOOR ever");
  EXPECT_EQ(listing_->Line(4).FirstLine, 1) << "the lines of rejected files are rolled back";

  filters_.SearchKeyword = "NOWHERE";
  ASSERT_TRUE(Load(false, false).ok());
  EXPECT_EQ(ListedFiles().size(), 8u) << "the keyword is not looked at with the filter off";
}

// The keyword filter the plain way: the description read at DescPtr (2048
// bytes, up to its NUL), cut at CR, LF dropped, a to z upper-cased, each line
// held in 255 characters, and the keyword looked for in each.
bool PlainKeywordMatch(std::string_view text_file, std::uint32_t desc_ptr, std::string_view keyword) {
  if (keyword.empty() || desc_ptr >= text_file.size()) return false;
  std::string_view read = text_file.substr(desc_ptr, 2048);
  read = read.substr(0, read.find('\0'));
  std::string line;
  for (std::size_t i = 0; i <= read.size(); ++i) {
    if (i == read.size() || read[i] == '\r') {
      if (line.find(keyword) != std::string::npos) return true;
      line.clear();
    } else if (read[i] != '\n' && line.size() < 255) {
      line += (read[i] >= 'a' && read[i] <= 'z') ? static_cast<char>(read[i] - 32) : read[i];
    }
  }
  return false;
}

// The keyword filter lists the files a plain search finds, for every kind of
// keyword: none matching, a rare match, a common word, a long near miss on
// every line (its beginning, its end, or all but a middle letter), single
// letters, the longest keyword, and the edge cases of the rules.
TEST_F(AreaLoaderTest, KeywordFilterAgreesWithAPlainSearch) {
  std::vector<FileSpec> files = testsupport::LargeAreaFiles(1, 300);
  const std::string dots(240, '.');
  files.push_back(RawFile("JOINED.ZIP", "un\nzip across an LF\r\nsecond\0"s));
  files.push_back(RawFile("SPLIT.ZIP", "ends with UN\r\nZIP starts this\0"s));
  files.push_back(RawFile("LATE.ZIP", dots + "a board, line 9 of the description\0"s));
  files.push_back(RawFile("AFTERNUL.ZIP", "nothing\0UNZIP after the NUL"s));
  files.push_back(RawFile("PAST2048.ZIP", std::string(2046, '-') + "UNZIP\0"s));
  files.push_back(RawFile("ACCENT.ZIP", "\x82t\x82 \x84rger \x90T\x90\0"s));
  files.push_back(RawFile("EMPTY.ZIP", "\0"s));
  WriteArea(files);
  const testsupport::AreaFileBytes encoded = testsupport::EncodeAreaFiles(files);
  const std::string text_file(encoded.text_file.begin(), encoded.text_file.end());
  const char* keywords[] = {
      "NOWHERE TO BE FOUND",  // no match
      "UNZIP",                // a rare match
      "THE BOARD",            // on every line
      "VIEWER",               // a common word
      "OF THE DESCRIPTIOX",   // a near miss on every line, at its end
      "XF THE DESCRIPTION",   // at its beginning
      "OF THE DESCXIPTION",   // in its middle
      "BOARDS",               // "board," on every line
      "V",
      "Q",
      "-",
      ".",                                // one character
      "A BOARD, LINE 9 OF THE DESCRIPT",  // 30 characters (cut to them)
      "N\nZ",
      "UNZIP ACROSS",
      "UNZIP AFTER",
      "\x82T\x82",
      "\x90T\x90",
      "\x84RGER",
      "\x8ERGER",
  };
  for (const char* typed : keywords) {
    filters_.SearchKeyword = MakeSearchKeyword(typed);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (PlainKeywordMatch(text_file, encoded.desc_ptrs[i], filters_.SearchKeyword)) expected.push_back(files[i].name);
    }
    for (const BlockLoop loop : EachBlockLoop()) {
      UseBlockLoop(loop);
      ASSERT_TRUE(Load(true, false).ok());
      EXPECT_EQ(ListedFiles(), expected) << typed << ", " << LoopName(loop);
    }
  }
}

TEST_F(AreaLoaderTest, BothFiltersMustPass) {
  // One file passes only the keyword, one only the date and one both. DatedFile's own description
  // is replaced, since "dated" would match no keyword here.
  FileSpec old_match = DatedFile("OLDMATCH.ZIP", 1995, 1, 1);
  old_match.description = {"a DOOR game"};
  FileSpec new_match = DatedFile("NEWMATCH.ZIP", 1997, 1, 1);
  new_match.description = {"a DOOR game"};
  FileSpec new_other = DatedFile("NEWOTHER.ZIP", 1997, 1, 1);
  new_other.description = {"a utility"};
  WriteArea({old_match, new_match, new_other});
  filters_.SearchKeyword = "DOOR";
  filters_.SearchDate = 960101;
  ASSERT_TRUE(Load(true, true).ok());
  EXPECT_EQ(ListedFiles(), std::vector<std::string>{"NEWMATCH.ZIP"});
}

TEST_F(AreaLoaderTest, MakeSearchKeywordUpperCasesAndCuts) {
  EXPECT_EQ(MakeSearchKeyword("door kit"), "DOOR KIT");
  EXPECT_EQ(MakeSearchKeyword(std::string(40, 'q')), std::string(30, 'Q'));
  // Bytes above 127 pass through unchanged, matching how the loader treats the description's own
  // characters.
  EXPECT_EQ(MakeSearchKeyword("\x82t\x82"), "\x82T\x82");
}

// Damaged headers load without harm: a DescPtr beyond the end of the file
// reads nothing and gives one empty line; the other values are only shown.
TEST_F(AreaLoaderTest, DamagedHeadersLoad) {
  FileSpec far = File("FARAWAY.ZIP", {"never seen"});
  far.desc_ptr = 1'000'000;
  FileSpec farthest = File("FARTHEST.ZIP", {"never seen"});
  // The largest offset the field can hold has to behave like any other offset past the end of the
  // file.
  farthest.desc_ptr = 0xFFFFFFFF;
  FileSpec negative = File("NEGATIVE.ZIP", {"negative size"});
  negative.size = -12345;
  FileSpec counted = File("TWELVECHARS1", {"count of five digits"});
  counted.download_count = 65535;
  FileSpec named = File("X", {"name length byte of 200"});
  // Overwrites the record's first byte, the length of the name. FileName must cap it at the 12
  // characters the field has room for, as checked below, instead of reading on into the fields
  // after it.
  named.patches.push_back({0, {200}});
  WriteArea({far, farthest, negative, counted, named});
  ASSERT_EQ(Load().outcome, AreaLoadOutcome::kLoaded);
  EXPECT_EQ(Spans(), (std::vector<Span>{{1, 0, 1}, {1, 0, 1}, {1, 13, 1}, {1, 20, 1}, {1, 23, 1}}));
  EXPECT_EQ(listing_->HeaderOf(listing_->Line(3)).FileSize(), -12345);
  EXPECT_EQ(listing_->HeaderOf(listing_->Line(4)).FileName(), "TWELVECHARS1");
  EXPECT_EQ(listing_->HeaderOf(listing_->Line(5)).FileName().size(), 12u);
  EXPECT_EQ(LineTexts()[0], "");
}

TEST_F(AreaLoaderTest, PageTopMarksAreLeftAlone) {
  WriteArea({File("A.ZIP", {"one", "two"}), File("B.ZIP", {"three"})});
  ASSERT_TRUE(Load().ok());
  // The second load stores the same lines again, so a mark that vanished could only have been
  // cleared by LoadArea. Marks stay with the line slot, not with the file, so after loading
  // another area the old marks sit on new lines until the caller resets them.
  listing_->Line(2).PageTop = 1;
  ASSERT_TRUE(Load().ok());
  EXPECT_EQ(listing_->Line(1).PageTop, 0);
  EXPECT_EQ(listing_->Line(2).PageTop, 1);
}

// Lines needing more than the 4000 line slots: the file that would not fit
// and every file after it are left out whole.
TEST_F(AreaLoaderTest, LinePoolBound) {
  const std::string lines_2000 = std::string(1999, '\r') + "\0"s;  // 1999 CRs: 2000 lines
  const std::string lines_1999 = std::string(1998, '\r') + "\0"s;
  struct Case {
    const char* what;
    std::vector<FileSpec> files;
    std::vector<std::string> listed;
    std::uint16_t lines;
    bool stopped;
  };
  // In the second case 2000 + 1999 lines leave one slot free. C.ZIP needs two and ends the load,
  // and D.ZIP is left out as well although its single line would have fitted. In the last case
  // 2048 CRs make 2049 lines, so a second such file would need 4098.
  const std::vector<Case> cases = {
      {"exactly full", {RawFile("A.ZIP", lines_2000), RawFile("B.ZIP", lines_2000)}, {"A.ZIP", "B.ZIP"}, 4000, false},
      {"one line too many",
       {RawFile("A.ZIP", lines_2000), RawFile("B.ZIP", lines_1999), RawFile("C.ZIP", "two\rlines\0"s),
        RawFile("D.ZIP", "\0"s)},
       {"A.ZIP", "B.ZIP"},
       3999,
       true},
      {"the full pool takes no first line",
       {RawFile("A.ZIP", lines_2000), RawFile("B.ZIP", lines_2000), RawFile("C.ZIP", "\0"s)},
       {"A.ZIP", "B.ZIP"},
       4000,
       true},
      {"the largest description fits alone",
       {RawFile("A.ZIP", std::string(2048, '\r')), RawFile("B.ZIP", std::string(2048, '\r'))},
       {"A.ZIP"},
       2049,
       true},
  };
  for (const Case& c : cases) {
    WriteArea(c.files);
    const AreaLoadResult result = Load();
    ASSERT_EQ(result.outcome, AreaLoadOutcome::kLoaded) << c.what;
    EXPECT_EQ(ListedFiles(), c.listed) << c.what;
    EXPECT_EQ(listing_->LineCount(), c.lines) << c.what;
    EXPECT_EQ(result.stopped_at_line_limit, c.stopped) << c.what;
    // The last stored line ends its file's description.
    const ListLine& last = listing_->Line(listing_->LineCount());
    // Every listed file here ends in an empty line, whose start is one past its end. Had a file
    // been stored only in part, the last line would hold at least its CR and the check would fail.
    EXPECT_EQ(last.StartPos, last.EndPos + 1) << c.what;
  }
}

// A file the keyword filter rejects needs no room: loading goes on past it.
TEST_F(AreaLoaderTest, RejectedFilesDoNotStopTheLoad) {
  WriteArea({RawFile("A.ZIP", "DOOR" + std::string(1998, '\r') + "\0"s),      // 1999 lines
             RawFile("B.ZIP", "DOOR" + std::string(1999, '\r') + "\0"s),      // 2000 lines
             RawFile("C.ZIP", "no match" + std::string(2000, '\r') + "\0"s),  // 2001 lines, rejected
             RawFile("D.ZIP", "a DOOR\0"s)});
  filters_.SearchKeyword = "DOOR";
  const AreaLoadResult result = Load(true, false);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(ListedFiles(), (std::vector<std::string>{"A.ZIP", "B.ZIP", "D.ZIP"}));
  // A.ZIP and B.ZIP take 3999 slots and D.ZIP the 4000th. C.ZIP alone would overflow the pool, so
  // whether a file fits may be judged only after the keyword has accepted it.
  EXPECT_EQ(listing_->LineCount(), 1999 + 2000 + 1);
  EXPECT_FALSE(result.stopped_at_line_limit);
}

// Lays out `count` descriptions in a description file, each at the offset
// `place` gives (from its index and the description), headers in a
// scrambled order; returns the files and, in listing order, the lines a read
// of 2048 bytes at each DescPtr gives, up to its NUL, cut at CR, LF dropped.
struct SpreadArea {
  std::vector<FileSpec> files;
  std::vector<std::string> lines;
  std::string text_file;
};

template <typename Place>
SpreadArea SpreadDescriptions(int count, Place place) {
  SpreadArea area;
  std::vector<std::uint32_t> offsets;
  for (int i = 0; i < count; ++i) {
    std::string description;
    for (int line = 0; line <= (i * 7) % 9; ++line) {
      if (line) description += "\r\n";
      description += "file " + std::to_string(i) + " line " + std::to_string(line) + std::string((i * 13) % 60, '-');
    }
    if (i % 50 == 0) description += std::string(3000, '#');  // longer than one read
    const std::size_t at = std::max(area.text_file.size(), place(i));
    area.text_file.resize(at, '\0');
    offsets.push_back(static_cast<std::uint32_t>(at));
    area.text_file += description + "\0"s;
  }
  // The first file carries the whole description file.
  for (int k = 0; k < count; ++k) {
    const int i = (k * 173) % count;
    FileSpec file = RawFile("F" + std::to_string(i) + ".ZIP", k == 0 ? area.text_file : "");
    file.desc_ptr = offsets[i];
    area.files.push_back(file);
    std::string read = area.text_file.substr(offsets[i], 2048);
    read = read.substr(0, read.find('\0'));
    area.lines.emplace_back();
    for (char c : read) {
      if (c == '\r') {
        area.lines.emplace_back();
      } else if (c != '\n') {
        area.lines.back() += c;
      }
    }
  }
  return area;
}

// However the descriptions lie in the description file (in any order, in a
// file larger than the loader reads in one go, close together or far apart
// in it), the lines come out as a direct read at each DescPtr gives them.
TEST_F(AreaLoaderTest, DescriptionsMatchDirectReadsWhereverTheyLie) {
  struct Layout {
    const char* name;
    std::size_t (*place)(int index);
  };
  const Layout layouts[] = {
      {"one after the other", [](int) { return std::size_t{0}; }},
      {"close together behind 3 MB of other bytes", [](int) { return std::size_t{3} << 20; }},
      {"far apart", [](int i) { return static_cast<std::size_t>(i) * 9000; }},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    const SpreadArea area = SpreadDescriptions(400, layout.place);
    WriteArea(area.files);
    for (const BlockLoop loop : EachBlockLoop()) {
      SCOPED_TRACE(LoopName(loop));
      UseBlockLoop(loop);
      ASSERT_TRUE(Load().ok());
      ASSERT_EQ(ListedFiles().size(), 400u);
      EXPECT_EQ(LineTexts(), area.lines);
    }
  }
}

// A line is the same whenever it is first looked at: in any order, through
// either form of Line, and after a load that left lines of the last one
// unlooked at.
TEST_F(AreaLoaderTest, LinesAreTheSameInWhateverOrderTheyAreLookedAt) {
  const SpreadArea area = SpreadDescriptions(300, [](int) { return std::size_t{0}; });
  WriteArea(area.files);
  ASSERT_TRUE(Load().ok());
  const std::vector<Span> in_order = Spans();
  ASSERT_GT(in_order.size(), 1000u);
  const auto count = static_cast<std::uint16_t>(in_order.size());

  struct Look {
    const char* what;
    std::vector<std::uint16_t> first;  // the lines looked at first, in turn
  };
  const Look looks[] = {
      {"the last line first", {count}},
      {"a middle line, then the first", {static_cast<std::uint16_t>(count / 2), 1}},
      {"one line beyond the listing", {static_cast<std::uint16_t>(count + 1), 2}},
  };
  for (const Look& look : looks) {
    ASSERT_TRUE(Load().ok()) << look.what;
    for (const std::uint16_t n : look.first) listing_->Line(n).PageTop = 0;
    std::vector<Span> backwards;
    for (std::uint16_t n = count; n >= 1; --n) {
      const ListLine& line = std::as_const(*listing_).Line(n);
      backwards.insert(backwards.begin(), {line.StartPos, line.EndPos, line.FirstLine});
    }
    EXPECT_EQ(backwards, in_order) << look.what;
  }

  // A smaller area loaded when only the first line of this one was looked at.
  ASSERT_TRUE(Load().ok());
  listing_->Line(1);
  WriteArea({File("A.ZIP", {"one", "two"}), File("B.ZIP", {"three"})});
  ASSERT_TRUE(Load().ok());
  EXPECT_EQ(Spans(), (std::vector<Span>{{1, 4, 1}, {5, 8, 0}, {1, 5, 1}}));
  EXPECT_EQ(ListedFiles(), (std::vector<std::string>{"A.ZIP", "B.ZIP"}));
}

// The loader on the two files' bytes in memory lists what it lists from
// the files, filters included.
TEST_F(AreaLoaderTest, LoadingFromBytesListsWhatLoadingTheFilesLists) {
  const SpreadArea area = SpreadDescriptions(300, [](int i) { return static_cast<std::size_t>(i % 3) * 7000; });
  std::vector<FileSpec> files = area.files;
  for (std::size_t i = 0; i < files.size(); ++i)
    files[i].date = testsupport::DosDateTime{1990 + static_cast<int>(i % 30), 1, 1, 0, 0, 0};
  WriteArea(files);
  const testsupport::Bytes header_file = testsupport::ReadHostFile(HostFile(testsupport::HeaderFileName(1)));
  const testsupport::Bytes text_file = testsupport::ReadHostFile(HostFile(testsupport::TextFileName(1)));
  filters_.SearchKeyword = "LINE 3";
  filters_.SearchDate = 1050101;
  for (const bool keyword : {false, true}) {
    for (const bool date : {false, true}) {
      SCOPED_TRACE(testing::Message() << "keyword " << keyword << ", date " << date);
      ASSERT_TRUE(Load(keyword, date).ok());
      const std::vector<Span> spans = Spans();
      const std::vector<std::string> names = ListedFiles();
      const std::uint16_t headers = listing_->HeaderCount();
      ASSERT_TRUE(LoadAreaFromBytes(header_file, text_file, filters_, keyword, date, *listing_).ok());
      EXPECT_EQ(Spans(), spans);
      EXPECT_EQ(ListedFiles(), names);
      EXPECT_EQ(listing_->HeaderCount(), headers);
    }
  }
}

}  // namespace
}  // namespace kelvane
