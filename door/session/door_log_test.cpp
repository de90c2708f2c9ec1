/*
 * Checks how a log line is built, made printable, cut to length and handed to the log, and how the
 * log's path is chosen. FormatLogLine, LogText and LogFilePath are called directly with fixed
 * input. The LogLine tests go through a FakeDoor, whose log records lines or is told to fail, and
 * whose log_fd receives the report of that failure.
 */
#include "door/session/door_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "door/session/testing/fake_door.h"

namespace kelvane {
namespace {

using ::testing::MatchesRegex;

// Goes through mktime, so a line printed in local time shows the same digits in whatever zone the
// test runs; -1 for tm_isdst lets the library decide on summer time.
std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

TEST(DoorLogTest, ALineIsTheDateAndTimeTheNodeAndTheMessage) {
  EXPECT_EQ(FormatLogLine(LocalTime(2024, 3, 7, 9, 5, 2), 12, "end 0 (normal end)"),
            "2024-03-07 09:05:02 node 12 end 0 (normal end)\n");
}

struct TextCase {
  const char* name;
  std::string_view text;
  std::string_view logged;
};

class LogTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(LogTextTest, BytesATerminalWouldActOnAreMadeHarmless) {
  EXPECT_EQ(LogText(GetParam().text), GetParam().logged);
}

// Valid UTF-8 is kept and other bytes are read as code page 437, so 0x81 becomes C3 BC. A C1
// control in UTF-8 is two bytes but gives one space. The literal is split before "1m" because the
// hex escape would swallow the 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogTextTest,
    ::testing::Values(TextCase{"Plain", "Joe Caller", "Joe Caller"},
                      TextCase{"EscapeSequence", "Joe\x1b]0;owned\x07 Caller", "Joe ]0;owned  Caller"},
                      TextCase{"LineBreaksAndTabs", "two\r\nlines\tand DEL\x7f", "two  lines and DEL "},
                      TextCase{"Cp437Name", "M\x81ller \x9b", "M\xC3\xBCller \xC2\xA2"},
                      TextCase{"Utf8Path", "/srv/bbs/f\xC3\xAFles", "/srv/bbs/f\xC3\xAFles"},
                      TextCase{"Utf8C1Control",
                               "a\xC2\x9B"
                               "1m",
                               "a 1m"},
                      TextCase{"OverlongSlashIsNoSlash", "\xC0\xAF", "\xE2\x94\x94\xC2\xBB"},
                      TextCase{"CutSequence", "\xE2\x94", "\xCE\x93\xC3\xB6"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DoorLogTest, ALongMessageIsCutOnACharacterAndStillEndsTheLine) {
  const std::string message = std::string(kMaxLogLineBytes, 'a') + "\x81";
  // The prefix up to "node 1 " takes 27 bytes, so the letters end 3 bytes below the limit: one
  // two-byte character and the line feed fit, and the other 19 characters are dropped.
  std::string line = FormatLogLine(0, 1, std::string(kMaxLogLineBytes - 30, 'a') + std::string(20, '\x81'));
  EXPECT_LE(line.size(), kMaxLogLineBytes);
  EXPECT_EQ(line.back(), '\n');
  line.pop_back();
  EXPECT_THAT(line, MatchesRegex(".*a(\xC3\xBC)+"));
  EXPECT_EQ(FormatLogLine(0, 1, message).size(), kMaxLogLineBytes);
}

TEST(DoorLogTest, TheNodeComesFromTheCommandLineBeforeTheSessionIsRead) {
  testing::FakeDoor fake({"/M7", "/LIST"});
  LogLine(fake.door, "Configurationfile not found");
  ASSERT_EQ(fake.log.lines().size(), 1u);
  EXPECT_THAT(
      fake.log.lines()[0],
      MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} node 7 Configurationfile not found\n"));
}

// A log that cannot take a line costs one line on standard error, however
// many lines the door goes on logging, and nothing else.
TEST(DoorLogTest, ALogThatFailsIsReportedOnceOnStandardError) {
  testing::FakeDoor fake({"/M1"});
  int pipe_fds[2];
  // Non-blocking, so a report that does not come makes read fail at once instead of hanging the
  // test. A second report would land in the same read and break the comparison.
  ASSERT_EQ(::pipe2(pipe_fds, O_NONBLOCK), 0);
  fake.door.host.log_fd = pipe_fds[1];
  fake.log.fail = true;
  LogLine(fake.door, "start");
  LogLine(fake.door, "end");
  EXPECT_EQ(fake.log.appends(), 2);
  char buffer[512];
  const ssize_t got = ::read(pipe_fds[0], buffer, sizeof buffer);
  ASSERT_GT(got, 0);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got)),
            "kelvane: the log /fake/KELVANE.LOG cannot be written: No space left on device\n");
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
}

TEST(DoorLogTest, WithoutALogNothingIsWrittenAnywhere) {
  testing::FakeDoor fake({"/M1"});
  fake.door.host.log = nullptr;
  LogLine(fake.door, "start");
  EXPECT_EQ(fake.log.appends(), 0);
}

TEST(DoorLogTest, TheLogFileIsNamedAfterTheProgramUnlessTheEnvironmentNamesOne) {
  ProgramPaths paths;
  paths.ProgramDir = "/srv/bbs/doors/kelvane\\";
  paths.ProgramName = "KELVANE";
  EXPECT_EQ(LogFilePath(paths, ""), "/srv/bbs/doors/kelvane\\KELVANE.LOG");
  EXPECT_EQ(LogFilePath(paths, "/var/log/kelvane.log"), "/var/log/kelvane.log");
  // The word none yields no path at all, while an empty setting means the default name.
  EXPECT_EQ(LogFilePath(paths, "none"), std::nullopt);
  paths.ProgramName = "OTHER";
  EXPECT_EQ(LogFilePath(paths, ""), "/srv/bbs/doors/kelvane\\OTHER.LOG");
}

}  // namespace
}  // namespace kelvane
