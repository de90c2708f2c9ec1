// Checks of what the demo ships: the language and help files stay within
// what the door can hold and show, and the generated board is consistent
// with the real files in its area directories.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "door/filebase/file_base_records.h"
#include "door/search/search_date.h"
#include "testsupport/byte_encoding.h"
#include "testsupport/host_files.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;

// The language and help file tests read the sources under demo/, while the board tests read
// generated output, so the board must have been built before they run.
const fs::path kSourceDir = fs::path(KELVANE_SOURCE_DIR) / "demo";
const fs::path kBoard = fs::path(KELVANE_BINARY_DIR) / "demo";
const fs::path kDoorDir = fs::path(KELVANE_BINARY_DIR) / "bin";

// Splits at each LF and drops one CR before it, so DOS and Unix line ends give the same lines. A
// last line without LF is kept, and a closing LF adds no empty line: "ab\r\n\r\ncd" gives "ab", ""
// and "cd".
std::vector<std::string> Lines(const fs::path& file) {
  const Bytes bytes = ReadHostFile(file);
  std::vector<std::string> lines;
  std::string line;
  for (const std::uint8_t b : bytes) {
    if (b == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(b);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

TEST(DemoLanguageFile, FitsTheDoorsLanguageStore) {
  std::vector<std::string> texts;
  for (const std::string& line : Lines(kSourceDir / "KELVANE.TXT")) {
    // Comment lines are left out before counting, so the text numbers in the messages below count
    // texts, not lines of the file.
    if (!line.empty() && line[0] == ';') continue;
    EXPECT_FALSE(line.empty()) << "an empty line after text " << texts.size() << " would count as a text or not";
    texts.push_back(line);
  }
  // Texts 1 to 15 are the fixed messages, 16 and up the idle tips: a dozen of them.
  EXPECT_GE(texts.size(), 15u + 12u);
  EXPECT_LE(texts.size(), 50u) << "texts after the 50th are never read";
  std::size_t total = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_LE(texts[i].size(), 70u) << "text " << i + 1 << " is cut: " << texts[i];
    EXPECT_NE(texts[i].back(), ' ') << "text " << i + 1 << " ends in a blank";
    // Only the characters of the texts are added up; line ends and comment lines take no part in
    // the total.
    total += texts[i].size();
  }
  EXPECT_LE(total, 950u) << "the texts overflow the 950-byte store";
}

// Walks each line as the window would show it, counting visible characters apart from control
// marks. page_lines carries over from line to line until a page break resets it.
TEST(DemoHelpFile, FitsTheListingWindow) {
  const std::vector<std::string> lines = Lines(kSourceDir / "KELVANE.NFO");
  ASSERT_FALSE(lines.empty());
  int page_lines = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    EXPECT_LE(line.size(), 255u) << "line " << i + 1;
    std::size_t shown = 0;
    int toggles = 0;
    for (std::size_t c = 0; c < line.size(); ++c) {
      const auto byte = static_cast<unsigned char>(line[c]);
      if (byte == 1) {
        EXPECT_EQ(c, 0u) << "line " << i + 1 << ": a page break belongs at the start of a line";
        // A break on the very first line, or on two lines with nothing between them, finds the
        // count still too low only when no line has been counted since the start of the file.
        EXPECT_GT(page_lines, 0) << "line " << i + 1 << ": an empty page";
        // The line carrying the break is itself the first of the new page, as it is counted after
        // this reset.
        page_lines = 0;
      } else if (line[c] == '~' && c + 1 < line.size() && line[c + 1] == '~') {
        // A doubled tilde shows as one character. Skipping the second keeps it from being taken
        // for a highlight toggle, so "a~~b" counts three shown characters and no toggles.
        ++shown;
        ++c;
      } else if (line[c] == '~') {
        // A single tilde takes up no column: "~Q~uit" counts four shown characters and two
        // toggles.
        ++toggles;
      } else {
        EXPECT_GE(byte, 32) << "line " << i + 1 << " holds control byte " << int{byte};
        ++shown;
      }
    }
    // Written from column 3; nothing is shown from column 78 on.
    EXPECT_LE(shown, 75u) << "line " << i + 1 << " is cut: " << line;
    EXPECT_EQ(toggles % 2, 0) << "line " << i + 1 << " leaves its highlight open";
    ++page_lines;
    // 19 rows in the default window: a page of 19 lines would pause by
    // itself and again at the page break, showing an empty window.
    EXPECT_LE(page_lines, 18) << "line " << i + 1 << " overflows its page";
  }
}

// The host path of a DOS path on drive C: of the demo board.
fs::path OnBoard(const std::string& dos_path) {
  // This records a failure but does not stop, and the first three characters are cut off either
  // way. "C:\FILES\NEWUP\" becomes FILES/NEWUP/ below kBoard.
  EXPECT_EQ(dos_path.substr(0, 3), "C:\\");
  std::string path = dos_path.substr(3);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return kBoard / path;
}

TEST(DemoBoard, HeadersMatchTheRealFiles) {
  const Bytes files_ra = ReadHostFile(kBoard / "RA" / "FILES.RA");
  ASSERT_EQ(files_ra.size() % 168, 0u);
  std::size_t most_files = 0;
  bool empty_area = false;
  bool lost_descriptions = false;
  for (std::size_t position = 1; position <= files_ra.size() / 168; ++position) {
    // Positions count from 1 and records are 168 bytes, so position 3 starts at byte 336. The same
    // position names the area's HDR and TXT files.
    const std::size_t record = (position - 1) * 168;
    EXPECT_EQ(GetU16(files_ra, record), position) << "the word agrees with the 2.02 numbering";
    const std::string area_name = GetString(files_ra, record + 4);
    SCOPED_TRACE(area_name);
    const fs::path directory = OnBoard(GetString(files_ra, record + 46));
    const fs::path header_file = kBoard / "RA" / "FILEBASE" / "HDR" / ("FDB" + std::to_string(position) + ".HDR");
    const fs::path text_file = kBoard / "RA" / "FILEBASE" / "TXT" / ("FDB" + std::to_string(position) + ".TXT");
    const Bytes headers = ReadHostFile(header_file);
    ASSERT_EQ(headers.size() % 194, 0u);
    const std::size_t count = headers.size() / 194;
    // These three results are gathered over all areas and checked after the loop, so the test does
    // not depend on which area plays which part.
    most_files = std::max(most_files, count);
    empty_area |= count == 0;
    // An area without files does not count as having lost its descriptions.
    lost_descriptions |= count > 0 && !fs::exists(text_file);
    // file_size throws for a file that does not exist, hence the test first. A size of 0 also
    // switches off the description offset check below.
    const std::size_t text_size = fs::exists(text_file) ? fs::file_size(text_file) : 0;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string name = GetString(headers, i * 194);
      const fs::path file = directory / name;
      // The entry listed without a file must be passed over before the size and date checks, which
      // need one on disk.
      if (name == "MISSING.ZIP") {
        EXPECT_FALSE(fs::exists(file));
        continue;
      }
      ASSERT_TRUE(fs::is_regular_file(file)) << file;
      EXPECT_EQ(GetU32(headers, i * 194 + 13), fs::file_size(file)) << name;
      EXPECT_EQ(UnpackDosDateTime(GetU32(headers, i * 194 + 61)), HostFileTime(file)) << name;
      if (text_size > 0) {
        // The offset must be below the size: in a 200-byte text file, 199 is the last one that
        // still points at a byte.
        EXPECT_LT(GetU32(headers, i * 194 + 170), text_size) << name;
      }
    }
  }
  EXPECT_GT(most_files, 19u) << "one area holds more files than a page";
  EXPECT_TRUE(empty_area);
  EXPECT_TRUE(lost_descriptions);
}

TEST(DemoBoard, DoorFindsItsFilesAndTheNodeSession) {
  const Bytes config = ReadHostFile(kDoorDir / "KELVANE.CFG");
  // The size is asserted first because the reads below use fixed offsets into the record.
  ASSERT_EQ(config.size(), 1058u);
  EXPECT_EQ(GetString(config, 256), "C:\\RA\\FILEBASE\\");
  EXPECT_EQ(config[0], 0) << "the door's own viewer";
  EXPECT_TRUE(fs::exists(kDoorDir / GetString(config, 801)));
  EXPECT_TRUE(fs::exists(kDoorDir / "KELVANE.NFO"));

  EXPECT_EQ(fs::file_size(kBoard / "RA" / "NODE1" / "EXITINFO.BBS"), 2363u);
  // The tags of the node's earlier run point at the files they name.
  const Bytes tags = ReadHostFile(kBoard / "RA" / "NODE1" / "TAGLIST.RA");
  const Bytes headers = ReadHostFile(kBoard / "RA" / "FILEBASE" / "HDR" / "FDB1.HDR");
  ASSERT_EQ(tags.size(), 2 * 50u);
  for (std::size_t i = 0; i < 2; ++i) {
    const std::size_t tag = i * 50;
    EXPECT_EQ(GetU16(tags, tag + 30), 1);
    // The tag holds a record number counted from 1, so 3 gives byte 388. A number of 0 would wrap
    // to a huge offset and stop at the assertion below.
    const std::size_t header = (GetU16(tags, tag + 32) - 1) * 194;
    ASSERT_LT(header, headers.size());
    EXPECT_EQ(GetString(tags, tag), GetString(headers, header));
    EXPECT_EQ(GetU32(tags, tag + 34), GetU32(headers, header + 13));
  }
}

// NEWFILE.TXT's description names the dates from which a new-files search
// lists it and from which it does not; the door's own date rules agree.
TEST(DemoBoard, TheNewFileTellsTheTruthAboutTheNewFilesSearch) {
  const Bytes files_ra = ReadHostFile(kBoard / "RA" / "FILES.RA");
  bool found = false;
  // The break below leaves only the inner loop; found ends this one.
  for (std::size_t position = 1; position <= files_ra.size() / 168 && !found; ++position) {
    const fs::path filebase = kBoard / "RA" / "FILEBASE";
    const Bytes headers = ReadHostFile(filebase / "HDR" / ("FDB" + std::to_string(position) + ".HDR"));
    for (std::size_t i = 0; i < headers.size() / kelvane::FileHeader::kSize; ++i) {
      kelvane::FileHeader header;
      // The loop bound rounds down to whole records, so this copy cannot run past the end of the
      // headers.
      std::copy_n(headers.begin() + static_cast<std::ptrdiff_t>(i * header.kSize), header.kSize, header.bytes.begin());
      if (header.FileName() != "NEWFILE.TXT") continue;
      found = true;
      const Bytes texts = ReadHostFile(filebase / "TXT" / ("FDB" + std::to_string(position) + ".TXT"));
      ASSERT_LT(header.DescPtr(), texts.size());
      // Takes everything from the description's start to the end of the file, then cuts at the
      // first NUL. Without a NUL, find returns npos and the whole rest is kept.
      std::string description(texts.begin() + header.DescPtr(), texts.end());
      description = description.substr(0, description.find('\0'));
      const std::int32_t year = kelvane::HostCurrentYear();
      const std::int32_t file_date = kelvane::FileDateValue(header);
      // The demo caller's dates are DD-MM-YY (DateFormat 1).
      EXPECT_NE(description.find("from 29-02-24 or earlier lists it"), std::string::npos) << description;
      // With the check below, this holds the file's date to 29-02-24 or later but before 01-03-24.
      // A new date for the file needs its description and these literals changed together.
      EXPECT_GE(file_date, kelvane::SearchDateOf("29-02-24", 1, year));
      EXPECT_NE(description.find("from 01-03-24 on does not"), std::string::npos) << description;
      EXPECT_LT(file_date, kelvane::SearchDateOf("01-03-24", 1, year));
      break;
    }
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace testsupport
