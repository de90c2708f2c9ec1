// Checks of the demo board: the generated board is consistent with the real
// files in its area directories, and the door finds what it needs.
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

// Both directories lie in the build tree and are only read here, so the demo board must have been
// generated before these tests run.
const fs::path kBoard = fs::path(KELVANE_BINARY_DIR) / "demo";
const fs::path kDoorDir = fs::path(KELVANE_BINARY_DIR) / "bin";

// The host path of a DOS path on drive C: of the demo board.
fs::path OnBoard(const std::string& dos_path) {
  // A path on another drive is reported but still converted, since ASSERT cannot be used in a
  // function that returns a value. "C:\RA\FILEBASE" becomes RA/FILEBASE below kBoard.
  EXPECT_EQ(dos_path.substr(0, 3), "C:\\");
  std::string path = dos_path.substr(3);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return kBoard / path;
}

// Walks the 168-byte area records of FILES.RA and, for each area, the 194-byte file headers,
// comparing each header with the file on disk.
TEST(DemoBoard, HeadersMatchTheRealFiles) {
  const Bytes files_ra = ReadHostFile(kBoard / "RA" / "FILES.RA");
  ASSERT_EQ(files_ra.size() % 168, 0u);
  std::size_t most_files = 0;
  bool empty_area = false;
  bool lost_descriptions = false;
  // Positions count from 1 because they also name the area's files: position 3 is the record at
  // byte 336 and belongs to FDB3.HDR and FDB3.TXT.
  for (std::size_t position = 1; position <= files_ra.size() / 168; ++position) {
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
    // What must occur somewhere on the board is gathered over all areas and checked after the
    // loop, so the test does not depend on which area shows it.
    most_files = std::max(most_files, count);
    empty_area |= count == 0;
    // An area without files does not count here, or the empty area could hide that no area has
    // lost its descriptions.
    lost_descriptions |= count > 0 && !fs::exists(text_file);
    const std::size_t text_size = fs::exists(text_file) ? fs::file_size(text_file) : 0;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string name = GetString(headers, i * 194);
      const fs::path file = directory / name;
      // The one file listed on purpose without being on disk; it has no size or date to compare.
      if (name == "MISSING.ZIP") {
        EXPECT_FALSE(fs::exists(file));
        continue;
      }
      // This has to stop the test, because file_size below throws for a file that does not exist.
      ASSERT_TRUE(fs::is_regular_file(file)) << file;
      EXPECT_EQ(GetU32(headers, i * 194 + 13), fs::file_size(file)) << name;
      EXPECT_EQ(UnpackDosDateTime(GetU32(headers, i * 194 + 61)), HostFileTime(file)) << name;
      if (text_size > 0) {
        // The description's start must lie inside the text file. Areas with a missing or empty
        // text file skip this.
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
  ASSERT_EQ(config.size(), 1058u);
  EXPECT_EQ(GetString(config, 256), "C:\\RA\\FILEBASE\\");
  EXPECT_EQ(config[0], 0) << "the door's own viewer";
  // The language file named in the configuration must lie in the door's own directory.
  EXPECT_TRUE(fs::exists(kDoorDir / GetString(config, 801)));
  EXPECT_TRUE(fs::exists(kDoorDir / "KELVANE.NFO"));

  EXPECT_EQ(fs::file_size(kBoard / "RA" / "NODE1" / "EXITINFO.BBS"), 2363u);
  // The tags of the node's earlier run point at the files they name.
  const Bytes tags = ReadHostFile(kBoard / "RA" / "NODE1" / "TAGLIST.RA");
  const Bytes headers = ReadHostFile(kBoard / "RA" / "FILEBASE" / "HDR" / "FDB1.HDR");
  ASSERT_EQ(tags.size(), 2 * 50u);
  for (std::size_t i = 0; i < 2; ++i) {
    const std::size_t tag = i * 50;
    // Both tags belong to area 1, which is why their headers are looked up in FDB1.HDR.
    EXPECT_EQ(GetU16(tags, tag + 30), 1);
    // The tag's record number counts from 1, so 3 means byte 388. A zero would wrap to a huge
    // offset, which the next check stops.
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
      // Copied into a FileHeader so that the door's own accessors and date rules are tested, not
      // offsets repeated here.
      std::copy_n(headers.begin() + static_cast<std::ptrdiff_t>(i * header.kSize), header.kSize, header.bytes.begin());
      if (header.FileName() != "NEWFILE.TXT") continue;
      found = true;
      const Bytes texts = ReadHostFile(filebase / "TXT" / ("FDB" + std::to_string(position) + ".TXT"));
      ASSERT_LT(header.DescPtr(), texts.size());
      std::string description(texts.begin() + header.DescPtr(), texts.end());
      // The text runs to the end of the file, past this description, and is cut at the first zero
      // byte.
      description = description.substr(0, description.find('\0'));
      const std::int32_t year = kelvane::HostCurrentYear();
      const std::int32_t file_date = kelvane::FileDateValue(header);
      // The demo caller's dates are DD-MM-YY (DateFormat 1).
      EXPECT_NE(description.find("from 29-02-24 or earlier lists it"), std::string::npos) << description;
      EXPECT_GE(file_date, kelvane::SearchDateOf("29-02-24", 1, year));
      EXPECT_NE(description.find("from 01-03-24 on does not"), std::string::npos) << description;
      // 2024 is a leap year, so the two search dates are consecutive days, and together the checks
      // pin the file's date to 29 February.
      EXPECT_LT(file_date, kelvane::SearchDateOf("01-03-24", 1, year));
      break;
    }
  }
  // Without this the test would pass with nothing checked if no area listed NEWFILE.TXT.
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace testsupport
