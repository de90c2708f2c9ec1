#include "platform/line_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/host_files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class LineLogTest : public ::testing::Test {
 protected:
  std::string ReadLog() const {
    const testsupport::Bytes bytes = testsupport::ReadHostFile(path_);
    return std::string(bytes.begin(), bytes.end());
  }

  testsupport::ScratchDir dir_{"line-log"};
  std::string path_ = (dir_.path() / "KELVANE.LOG").string();
};

// Each door opens the log on its own: lines of one go after those of the
// other, never over them, and what was there before stays.
TEST_F(LineLogTest, TwoOpenersAppendAfterEachOtherAndAfterWhatWasThere) {
  testsupport::WriteHostFile(path_, std::string_view("old line\n"));
  std::string error;
  const std::unique_ptr<AppendFileLog> first = AppendFileLog::Open(path_, error);
  const std::unique_ptr<AppendFileLog> second = AppendFileLog::Open(path_, error);
  ASSERT_TRUE(first && second) << error;
  EXPECT_TRUE(first->Append("one\n", error));
  EXPECT_TRUE(second->Append("two\n", error));
  EXPECT_TRUE(first->Append("three\n", error));
  EXPECT_EQ(ReadLog(), "old line\none\ntwo\nthree\n");
  EXPECT_EQ(first->Where(), path_);
}

// Many writers at once, each with its own descriptor as the doors of many
// nodes have: every line arrives whole, none is lost.
TEST_F(LineLogTest, LinesOfManyWritersAtOnceNeverInterleave) {
  constexpr int kWriters = 8;
  constexpr int kLines = 300;
  std::vector<std::thread> writers;
  for (int writer = 0; writer < kWriters; ++writer) {
    writers.emplace_back([this, writer] {
      std::string error;
      const std::unique_ptr<AppendFileLog> log = AppendFileLog::Open(path_, error);
      ASSERT_TRUE(log) << error;
      for (int n = 0; n < kLines; ++n) {
        const std::string line = "writer " + std::to_string(writer) + " line " + std::to_string(n) + " " +
                                 std::string(200 + writer * 37, static_cast<char>('a' + writer)) + "\n";
        ASSERT_TRUE(log->Append(line, error)) << error;
      }
    });
  }
  for (std::thread& writer : writers) writer.join();

  std::istringstream lines(ReadLog());
  std::map<int, int> next_line;
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    int writer = -1;
    int n = -1;
    char tail[8] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "writer %d line %d %1s", &writer, &n, tail), 3) << line;
    ASSERT_GE(writer, 0);
    ASSERT_LT(writer, kWriters);
    EXPECT_EQ(n, next_line[writer]++) << "each writer's lines in its order";
    EXPECT_EQ(line, "writer " + std::to_string(writer) + " line " + std::to_string(n) + " " +
                        std::string(200 + writer * 37, static_cast<char>('a' + writer)));
  }
  EXPECT_EQ(count, kWriters * kLines);
}

TEST_F(LineLogTest, ALogThatCannotBeOpenedSaysWhy) {
  std::string error;
  EXPECT_EQ(AppendFileLog::Open((dir_.path() / "missing" / "KELVANE.LOG").string(), error), nullptr);
  EXPECT_EQ(error, "No such file or directory");
  fs::create_directory(dir_.path() / "a-directory");
  EXPECT_EQ(AppendFileLog::Open((dir_.path() / "a-directory").string(), error), nullptr);
  EXPECT_EQ(error, "Is a directory");
}

// A log on a FIFO nobody reads: the open fails at once instead of waiting
// for a reader; with a reader that stops reading, a line that does not fit
// is refused instead of waiting.
TEST_F(LineLogTest, AFifoNeverHoldsTheWriterUp) {
  ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
  std::string error;
  EXPECT_EQ(AppendFileLog::Open(path_, error), nullptr);
  EXPECT_FALSE(error.empty());

  const int reader = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const std::unique_ptr<AppendFileLog> log = AppendFileLog::Open(path_, error);
  ASSERT_TRUE(log) << error;
  const std::string line(4000, 'x');
  bool refused = false;
  for (int n = 0; n < 1000 && !refused; ++n) refused = !log->Append(line + "\n", error);
  EXPECT_TRUE(refused) << "the pipe filled up without the writer noticing";
  ::close(reader);
}

}  // namespace
}  // namespace platform
