// Checks shared by the archive tests (GoogleTest only): the fixtures'
// place, listings compared with what lsar lists for the same file, making
// archives with the real archivers or skipping when one is missing, and
// why a walk ended printed as its text.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "door/archive/archive.h"
#include "door/archive/archive_listing.h"
#include "door/archive/archive_registry.h"
#include "door/archive/archive_source.h"
#include "door/archive/listing_end.h"
#include "door/archive/testing/archivers.h"
#include "door/archive/testing/lsar_listing.h"
#include "door/archive/testing/tool_runner.h"
#include "testsupport/shared_archives.h"

namespace kelvane {

inline void PrintTo(EndReason reason, std::ostream* out) {
  *out << EndReasonText(reason);
}

inline void PrintTo(const ListingEnd& end, std::ostream* out) {
  *out << end.Text();
}

}  // namespace kelvane

namespace kelvane::archive_testing {

// An archive file held open while a test walks it, with the reader that
// detection found for it (null when none did), detached again at the end.
struct DetectedFile {
  DetectedFile(const ArchiveRegistry& registry, std::string_view path)
      : file(path), reader(DetectArchive(registry, file, path)) {}
  ~DetectedFile() {
    if (reader != nullptr) reader->Attach(nullptr);
  }
  DetectedFile(const DetectedFile&) = delete;
  DetectedFile& operator=(const DetectedFile&) = delete;

  ArchiveFile file;
  Archive* reader;
};

// A file of the shared real-world archives, e.g. "rar/testfile.rar3.rar";
// a test that reads one skips without them first
// (KELVANE_SKIP_WITHOUT_SHARED_ARCHIVES, testsupport/shared_archives.h).
inline std::filesystem::path FixturePath(std::string_view relative) {
  return testsupport::SharedArchive(relative);
}

// Makes the archive in the directory from the tree, or skips the test when
// the archiver is not installed (it is in tools/deps.sh's test list).
#define KELVANE_MAKE_ARCHIVE_OR_SKIP(archiver, directory, archive_name, names, ...)                                   \
  do {                                                                                                                \
    const std::string_view program = ::kelvane::archive_testing::ArchiverProgram(archiver);                           \
    if (!::kelvane::archive_testing::ToolInstalled(program)) {                                                        \
      GTEST_SKIP() << program << " is not installed (tools/deps.sh test installs it)";                                \
    }                                                                                                                 \
    const std::string made =                                                                                          \
        ::kelvane::archive_testing::RunArchiver(archiver, directory, archive_name, names __VA_OPT__(, ) __VA_ARGS__); \
    ASSERT_EQ(made, "") << ::kelvane::archive_testing::ArchiverName(archiver);                                        \
  } while (false)

inline bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

inline std::string WithSlashes(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

// How far a test expects lsar to agree: kMayFail for a file lsar cannot
// list at all, kNamesAndSizes for one whose directory and local headers
// disagree about a CRC on purpose (lsar reads the central directory),
// kNone for damage or a volume of a set that lsar reads its own way
// (searching past a broken block, leaving out a file it cannot complete).
enum class LsarCheck : std::uint8_t { kFull, kMayFail, kNamesAndSizes, kNone };

// Compares the listing with lsar's reading of the same file: the entries
// lsar lists that are files of more than 0 bytes, the first 200 of them,
// must be the listing's, with the same names (where both are ASCII), sizes
// and CRCs (names cut to the 127 characters an entry holds). An LHA level-1 header keeps its directory apart from its
// name, so there the listed name only has to end lsar's path.
inline void ExpectListingAgreesWithLsar(const std::filesystem::path& archive, const ArchiveListing& listing,
                                        LsarCheck check = LsarCheck::kFull) {
  if (!ToolInstalled("lsar") || check == LsarCheck::kNone) return;
  std::string why;
  const std::optional<std::vector<LsarEntry>> listed = LsarList(archive, &why);
  if (!listed) {
    if (check != LsarCheck::kMayFail) {
      std::error_code size_error;
      ADD_FAILURE() << "lsar cannot list " << archive << " (" << std::filesystem::file_size(archive, size_error)
                    << " bytes): " << why;
    }
    return;
  }
  std::vector<LsarEntry> files;
  for (const LsarEntry& entry : *listed) {
    if (!entry.directory && entry.size > 0 && files.size() < kMaxListedEntries) files.push_back(entry);
  }
  ASSERT_EQ(listing.count(), files.size()) << archive;
  const bool lha = listing.reader().extractor_kind() == ExtractorKind::kLha;
  const bool crc16 = lha || listing.reader().extractor_kind() == ExtractorKind::kArc;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const ArchiveEntry& ours = listing.entries()[i];
    const LsarEntry& theirs = files[i];
    SCOPED_TRACE(archive.string() + " entry " + std::to_string(i + 1) + " " + ours.full_name);
    EXPECT_EQ(ours.uncompressed_size, theirs.size);
    if (theirs.crc && check == LsarCheck::kFull) {
      EXPECT_EQ(ours.crc_text, crc16 ? CrcText16(static_cast<std::uint16_t>(*theirs.crc)) : CrcText32(*theirs.crc));
    }
    const std::string name = WithSlashes(ours.full_name);
    // A name stored in Unicode is UTF-8 as the archiver knows it, which is
    // lsar's form of it too.
    if (ours.display_name != ours.full_name) {
      EXPECT_EQ(name, theirs.name.substr(0, name.size())) << "lsar lists " << theirs.name;
      continue;
    }
    if (!IsAscii(name) || !IsAscii(theirs.name)) continue;
    // The entry keeps the first 127 characters of a longer name.
    const bool same = name == theirs.name.substr(0, kEntryNameLength);
    const bool ends_path = theirs.name.size() > name.size() && theirs.name.ends_with("/" + name);
    EXPECT_TRUE(same || (lha && ends_path)) << "lsar lists " << theirs.name;
  }
}

}  // namespace kelvane::archive_testing
