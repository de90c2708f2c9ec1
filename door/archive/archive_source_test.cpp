#include "door/archive/archive_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/archive/testing/handmade_archives.h"
#include "door/archive/testing/tool_runner.h"

namespace kelvane {
namespace {

using archive_testing::TempDirectory;

struct Read {
  std::uint64_t offset;
  std::size_t size;
};

std::string ReadFrom(ArchiveSource& source, const Read& read) {
  std::string bytes(read.size, '\0');
  const std::size_t count =
      source.ReadAt(read.offset, std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), read.size));
  bytes.resize(count);
  return bytes;
}

// The file's read-ahead block never changes what a read gives: a walk of
// reads that follow each other, jump ahead and back, straddle the block's
// end, reach past the end of the file, exceed the largest block and start
// beyond the file gives what the same reads of the bytes in memory give.
TEST(ArchiveFileTest, ReadsGiveTheFileBytesWhateverTheBlockHolds) {
  TempDirectory directory;
  const std::string bytes = archive_testing::NoiseBytes(300'000, 5);
  archive_testing::WriteBytes(directory / "DATA.BIN", bytes);
  ArchiveFile file((directory / "DATA.BIN").string());
  ASSERT_TRUE(file.is_open());
  MemorySource memory(bytes);
  const std::vector<Read> reads = {{0, 25600},     {0, 46},       {46, 300},      {25500, 300},    {4000, 9000},
                                   {90000, 30},    {90030, 5000}, {95030, 20000}, {115030, 40000}, {155030, 70000},
                                   {1000, 100000}, {299990, 100}, {299000, 1000}, {300000, 10},    {400000, 10},
                                   {12, 1},        {299999, 1},   {0, 300000},    {150000, 150001}};
  for (const Read& read : reads) {
    SCOPED_TRACE(std::to_string(read.offset) + "+" + std::to_string(read.size));
    EXPECT_EQ(ReadFrom(file, read), ReadFrom(memory, read));
  }
}

TEST(ArchiveFileTest, AFileThatCannotBeOpenedReadsNothing) {
  TempDirectory directory;
  ArchiveFile file((directory / "MISSING.ZIP").string());
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(ReadFrom(file, {0, 10}), "");
  EXPECT_TRUE(file.ReadFailed());
}

// A read the host fails marks the file, so that a walk ending on what it
// left is put down to the failure; reading at or past the end is none.
TEST(ArchiveFileTest, TellsAFailedReadFromTheEndOfTheFile) {
  TempDirectory directory;
  archive_testing::WriteBytes(directory / "DATA.BIN", "0123456789");
  ArchiveFile file((directory / "DATA.BIN").string());
  ASSERT_TRUE(file.is_open());
  EXPECT_EQ(ReadFrom(file, {5, 100}), "56789");
  EXPECT_EQ(ReadFrom(file, {10, 10}), "");
  EXPECT_EQ(ReadFrom(file, {1000, 10}), "");
  EXPECT_FALSE(file.ReadFailed());
  // An offset beyond any the host can read at.
  EXPECT_EQ(ReadFrom(file, {UINT64_MAX - 4, 10}), "");
  EXPECT_TRUE(file.ReadFailed());
  EXPECT_EQ(ReadFrom(file, {0, 3}), "012");
  EXPECT_TRUE(file.ReadFailed());
}

}  // namespace
}  // namespace kelvane
