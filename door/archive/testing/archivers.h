// Making archives with the real archivers of Debian (zip, arj, lha from
// jlha-utils, arc, 7zz from 7zip) from a small tree of files written for
// the purpose.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane::archive_testing {

// One file of a source tree; a path ending in "/" is a directory.
struct SourceFile {
  std::string path;
  std::string content;
};

// Writes the files (and the directories they need) under root.
void WriteTree(const std::filesystem::path& root, const std::vector<SourceFile>& files);

// n files named <prefix>001.TXT ... with n different contents of a few
// hundred bytes each.
std::vector<SourceFile> NumberedFiles(int count, std::string_view prefix);

// The names of a tree's files and directories, in their order, for the
// archivers' command lines.
std::vector<std::string> PathsOf(const std::vector<SourceFile>& files);

enum class Archiver : std::uint8_t {
  kZip,          // deflated where it helps
  kZipStored,    // zip -0
  kZipStreamed,  // written to a pipe: sizes in data descriptors
  kArj,
  kArjStored,  // arj -m0
  kLhaLevel0,
  kLhaLevel1,
  kLhaLevel2,
  kLhaStored,  // level 1, -lh0-
  kArc,
  kArcStored,  // arc as
  kSevenZip,   // LZMA2, solid, the header packed
  kSevenZipStored,
  kSevenZipNonSolid,
  kSevenZipLzma,         // LZMA rather than LZMA2
  kSevenZipPlainHeader,  // the header not packed
};

// The program that an archiver kind runs.
std::string_view ArchiverProgram(Archiver archiver);
// A short name for test output.
std::string_view ArchiverName(Archiver archiver);

// Adds the names (relative to directory) to the archive `archive_name` in
// directory, creating it if need be, with any extra switches. Returns the
// empty text on success, else what the archiver said.
std::string RunArchiver(Archiver archiver, const std::filesystem::path& directory, const std::string& archive_name,
                        const std::vector<std::string>& names, const std::vector<std::string>& switches = {});

// Adds one entry to the ZIP archive `archive_name` in directory (creating
// it if need be) whose data zip reads from a pipe ("zip ARCHIVE -"): not
// knowing the size beforehand, zip writes 0xFFFFFFFF for both sizes in the
// local header and the real ones into a Zip64 extra field. The entry is
// named "-". Returns what RunArchiver returns.
std::string RunZipOnPipe(const std::filesystem::path& directory, const std::string& archive_name,
                         std::string_view content, const std::vector<std::string>& switches = {});

}  // namespace kelvane::archive_testing
