/*
 * Runs the whole door through RunDoor and checks what it leaves behind: the exit code, the closing
 * screen, the bytes sent to the caller, the log and the EXITINFO.BBS on disk. The fixture lays out
 * real files in a scratch directory, and FakeDoor stands in for the line, clock, keyboard and log.
 * A test acts inside the session by hanging a callback on a stage, mostly modes[0], which runs
 * when /LIST is among the words. Files have to be written before RunDoor, and callbacks set after
 * Make, because Make replaces the door.
 */
#include "door/session/door_run.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "door/session/door_end.h"
#include "door/session/door_exit.h"
#include "door/session/door_link.h"
#include "door/session/key_input.h"
#include "door/session/terminal_output.h"
#include "door/session/testing/fake_door.h"
#include "door/session/time_guard.h"
#include "testsupport/config_writer.h"
#include "testsupport/host_files.h"
#include "testsupport/program_drives.h"
#include "testsupport/session_writer.h"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using testing::FakeDoor;

// The line with the semicolon does not count as a text, so text 1 is "Chat" and text 2 is "No
// room", which the tests look up to see that the file was loaded.
constexpr char kLanguage[] = "; Kelvane texts\r\nChat\r\nNo room\r\nNo areas\r\nNo groups\r\n";

// A board below a scratch directory mapped as drive C:, the door as
// C:\DOORS\KELVANE.EXE, RA=C:\RA, and the session on fakes.
class DoorRunTest : public ::testing::Test {
 protected:
  // C: has to be mapped before Make takes over the program's drive map. The filler is set before
  // the first WriteExitInfo, which encodes the record from the spec as it stands at that moment.
  void SetUp() override {
    drive_.emplace('C', root());
    testsupport::ConfigSpec config;
    config.language_file = "C:\\DOORS\\KELVANE.TXT";
    testsupport::WriteHostFile(root() / "DOORS" / "KELVANE.CFG", testsupport::EncodeConfig(config));
    testsupport::WriteHostFile(root() / "DOORS" / "KELVANE.TXT", std::string_view(kLanguage));
    exit_info_spec_.filler = testsupport::Filler::kPattern;
    WriteExitInfo(root() / "RA" / "EXITINFO.BBS");
  }
  void TearDown() override { drive_.reset(); }

  const fs::path& root() const { return scratch_.path(); }
  fs::path ExitInfoFile() const { return root() / "RA" / "EXITINFO.BBS"; }
  // Keeps the bytes written, for comparison after the run. Only the latest record is remembered,
  // so a test that writes two files has to save the first one's bytes itself.
  void WriteExitInfo(const fs::path& where) {
    written_exit_info_ = testsupport::EncodeExitInfo(exit_info_spec_);
    testsupport::WriteHostFile(where, written_exit_info_);
  }

  // Each call destroys the previous door, so references into it, its callbacks and its recorded
  // sends and log go with it. The drive map is set after the derived paths, since assigning paths
  // replaces the whole structure.
  FakeDoor& Make(std::vector<std::string> words) {
    fake_ = std::make_unique<FakeDoor>(std::move(words));
    fake_->door.paths = DeriveProgramPaths("C:\\DOORS\\KELVANE.EXE", "C:\\RA", "C:\\TEMP");
    fake_->door.paths.drives = platform::ProgramDrives();
    return *fake_;
  }
  // For runs that need no callback; a test that sets stages or hooks calls Make, sets them and
  // then calls RunDoor itself.
  int Run(std::vector<std::string> words) {
    Make(std::move(words));
    return RunDoor(door());
  }
  DoorSession& door() { return fake_->door; }
  std::string Row(int row) { return door().screen.RowText(row); }
  // Row 3 is the first row below the closing screen, where the error line goes. On a blank row
  // find_last_not_of gives npos, npos + 1 wraps to 0, and the erase leaves an empty string, which
  // is how a test asks for no error.
  std::string ErrorRow() {
    std::string row = Row(3);
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
  }

  // Declared before the drive and the door, and so destroyed after them: the directory outlives
  // what refers to it.
  testsupport::ScratchDir scratch_{"door-run-test"};
  std::optional<testsupport::ProgramDrive> drive_;  // C: mapped for the test
  testsupport::ExitInfoSpec exit_info_spec_;
  testsupport::Bytes written_exit_info_;
  std::unique_ptr<FakeDoor> fake_;
};

// With no words MainSequence hangs ShowUsage on the exit hook and ends before it loads anything,
// so the usage comes from the exit routine and EXITINFO.BBS stays byte for byte as written.
TEST_F(DoorRunTest, NoWordShowsTheUsageBelowTheClosingScreen) {
  EXPECT_EQ(Run({}), 0);
  const platform::ScreenImage& closing = ClosingScreen();
  for (int column = 1; column <= 80; ++column) {
    // The closing image holds a character and an attribute for each cell, so column 1 is at index
    // 0 and column 80 at index 158.
    EXPECT_EQ(door().screen.CellAt(column, 1).ch, closing[(column - 1) * 2]);
  }
  EXPECT_EQ(Row(3).substr(0, 6), "Usage:");
  EXPECT_EQ(Row(4).substr(0, 48), "  KELVANE /[C#|M#|L|KEYWORD|LIST|NEWFILES|COMBI]");
  EXPECT_EQ(Row(5), std::string(80, ' '));
  EXPECT_EQ(Row(12).substr(0, 9), " NEWFILES");
  EXPECT_EQ(door().screen.CellAt(1, 25).attribute, 15);
  EXPECT_TRUE(fake_->link.sends().empty());
  EXPECT_EQ(testsupport::ReadHostFile(ExitInfoFile()), written_exit_info_);
}

TEST_F(DoorRunTest, AWordWithoutPrefixEndsWith102AfterConfigurationAndLanguage) {
  // With the file gone, a door that got as far as reading it would end with 103. Ending with 102
  // shows that the words are checked first, and the loaded text shows that the language file came
  // before both.
  fs::remove(ExitInfoFile());
  EXPECT_EQ(Run({"/C2", "LIST"}), kExitBadCommandLine);
  EXPECT_EQ(ErrorRow(), "\xFE Error: Incorrect commandline");
  EXPECT_EQ(door().language.GetText(2), "No room");
  EXPECT_FALSE(door().exit_info_loaded);
  EXPECT_FALSE(fs::exists(ExitInfoFile()));
  EXPECT_EQ(fake_->link.open_calls(), 0);
}

TEST_F(DoorRunTest, MissingConfigurationIsFatal) {
  fs::remove(root() / "DOORS" / "KELVANE.CFG");
  EXPECT_EQ(Run({"/LIST"}), kExitFatalError);
  EXPECT_EQ(ErrorRow(), "\xFE Error: Configurationfile not found !! \"KELVANE.CFG\"");
}

TEST_F(DoorRunTest, TheConfigurationIsNamedAfterTheProgram) {
  fs::rename(root() / "DOORS" / "KELVANE.CFG", root() / "DOORS" / "OTHER.CFG");
  Make({"/L"});
  // Replacing the paths also drops the drive map that Make had set, so it has to be assigned again
  // or C: would not be the scratch directory.
  door().paths = DeriveProgramPaths("C:\\DOORS\\OTHER.EXE", "C:\\RA", "C:\\TEMP");
  door().paths.drives = platform::ProgramDrives();
  EXPECT_EQ(RunDoor(door()), 0);
  // KELVANE.CFG was renamed above, so now neither name exists and the message must carry the name
  // derived from OTHER.EXE.
  fs::remove(root() / "DOORS" / "OTHER.CFG");
  Make({"/L"});
  door().paths = DeriveProgramPaths("C:\\DOORS\\OTHER.EXE", "C:\\RA", "C:\\TEMP");
  door().paths.drives = platform::ProgramDrives();
  EXPECT_EQ(RunDoor(door()), kExitFatalError);
  EXPECT_EQ(ErrorRow(), "\xFE Error: Configurationfile not found !! \"OTHER.CFG\"");
}

// A language file named without a directory is looked for in the current
// directory, then beside the program; the error names both places.
TEST_F(DoorRunTest, ARelativeLanguageFileIsFoundBesideTheProgram) {
  testsupport::ConfigSpec config;  // LanguageFile KELVANE.TXT
  testsupport::WriteHostFile(root() / "DOORS" / "KELVANE.CFG", testsupport::EncodeConfig(config));
  // LoadLanguage tries the current directory first. A file of that name there would be taken
  // instead and the test would prove nothing about the program's directory.
  ASSERT_FALSE(fs::exists(fs::current_path() / "KELVANE.TXT"));
  EXPECT_EQ(Run({"/L"}), kExitNormal);
  EXPECT_EQ(door().language.GetText(2), "No room");

  fs::remove(root() / "DOORS" / "KELVANE.TXT");
  EXPECT_EQ(Run({"/LIST"}), kExitFatalError);
  // Compared in error_text and not on the screen, because the current directory's length varies
  // and the message may not fit a row of 80. The first place is the bare name with the current
  // directory in front, the second is ProgramDir with the name appended.
  EXPECT_EQ(door().error_text, "Language file KELVANE.TXT not found ... (looked for " +
                                   (fs::current_path() / "KELVANE.TXT").string() + ", C:\\DOORS\\KELVANE.TXT)");
}

TEST_F(DoorRunTest, ALanguageFileNamedWithADirectoryIsLookedForThereAlone) {
  testsupport::ConfigSpec config;
  config.language_file = "C:\\LANG\\KELVANE.TXT";
  testsupport::WriteHostFile(root() / "DOORS" / "KELVANE.CFG", testsupport::EncodeConfig(config));
  EXPECT_EQ(Run({"/LIST"}), kExitFatalError);
  // For a name with a directory LoadLanguage adds no list of places to the message, so the row
  // must end at the dots.
  EXPECT_EQ(ErrorRow(), "\xFE Error: Language file C:\\LANG\\KELVANE.TXT not found ...");
}

TEST_F(DoorRunTest, MissingExitInfoEndsWith103) {
  fs::remove(ExitInfoFile());
  // The exit routine runs here without a record having been loaded, so it must not create the file
  // it did not find.
  EXPECT_EQ(Run({"/LIST"}), kExitNoExitInfo);
  EXPECT_EQ(ErrorRow(), "\xFE Error: Exitinformation not found");
  EXPECT_FALSE(fs::exists(ExitInfoFile()));
}

// An older door wrote EXITINFO.BBS anew after the BBS had erased its
// exitinfo.bbs: that stale file sorts first, but the BBS's own, newer file
// is the one read and written back; the stale one is named in the log and
// left as it is.
TEST_F(DoorRunTest, OfTwoExitInfoFilesTheNewerIsReadAndWrittenBack) {
  const fs::path node = root() / "RA" / "NODE3";
  exit_info_spec_.user_name = "Previous Caller";
  exit_info_spec_.minutes_left = 5;
  WriteExitInfo(node / "EXITINFO.BBS");
  // Saved before the second WriteExitInfo overwrites written_exit_info_.
  const testsupport::Bytes stale = written_exit_info_;
  // Both files are written within moments of each other, so the stale one is set back an hour to
  // make the order of the stamps certain.
  fs::last_write_time(node / "EXITINFO.BBS", fs::file_time_type::clock::now() - std::chrono::hours(1));
  exit_info_spec_.user_name = "This Caller";
  exit_info_spec_.minutes_left = 50;
  WriteExitInfo(node / "exitinfo.bbs");

  Make({"/M3", "/LIST"});
  std::string status_line;
  // Captured during the mode, because the exit routine puts the closing screen up before RunDoor
  // returns.
  door().stages.modes[0] = [&](DoorSession& d) { status_line = d.screen.RowText(25); };
  EXPECT_EQ(RunDoor(door()), kExitNormal);
  EXPECT_EQ(status_line.substr(1, 11), "This Caller");
  // Offsets count from 0, so this is column 45. T50 is the newer record's minutes; the stale one
  // would show T5.
  EXPECT_EQ(status_line.substr(44, 3), "T50");
  EXPECT_EQ(door().exit_info_file.host_path, (node / "exitinfo.bbs").string());
  EXPECT_EQ(testsupport::ReadHostFile(node / "EXITINFO.BBS"), stale);
  // The file written back must stay the newest, or the next door would pick the stale one.
  EXPECT_GE(fs::last_write_time(node / "exitinfo.bbs"), fs::last_write_time(node / "EXITINFO.BBS"));
  EXPECT_NE(
      fake_->log.Text().find("read " + (node / "exitinfo.bbs").string() + ", the newest of its names; left the older " +
                             (node / "EXITINFO.BBS").string() + " alone"),
      std::string::npos)
      << fake_->log.Text();
}

TEST_F(DoorRunTest, AShortExitInfoIsAReadFaultAndIsNotWrittenBack) {
  testsupport::Bytes short_record = written_exit_info_;
  short_record.resize(2000);
  testsupport::WriteHostFile(ExitInfoFile(), short_record);
  // The exit code is the DOS error number of the read fault itself. As no whole record was loaded,
  // a write-back would replace the 2000 bytes with something the BBS did not write.
  EXPECT_EQ(Run({"/LIST"}), 100);
  EXPECT_EQ(ErrorRow(), "\xFE Error: 100 reading C:\\RA\\EXITINFO.BBS");
  EXPECT_EQ(testsupport::ReadHostFile(ExitInfoFile()), short_record);
}

TEST_F(DoorRunTest, LocalSessionShowsTheStatusLineAndNeverTouchesExitInfo) {
  // Removed so that an attempt to read it would end the run with 103 instead of 0.
  fs::remove(ExitInfoFile());
  std::string status_during_mode;
  Make({"/L", "/LIST"});
  door().stages.modes[0] = [&](DoorSession& d) { status_during_mode = d.screen.RowText(25); };
  EXPECT_EQ(RunDoor(door()), 0);
  // Each replace swaps as many characters as it puts in, so the row stays 80 wide. The place name
  // starts at 20, right where the four characters of " of " placed at 16 end.
  std::string expected(80, ' ');
  expected.replace(1, 5, "Sysop");
  expected.replace(16, 4, " of ");
  expected.replace(20, 8, "Locality");
  expected.replace(36, 5, "B9600");
  expected.replace(44, 3, "T60");
  expected.replace(51, 5, "D5120");
  EXPECT_EQ(status_during_mode, expected);
  EXPECT_FALSE(fs::exists(ExitInfoFile()));
  EXPECT_EQ(fake_->link.operations(), 0);
}

TEST_F(DoorRunTest, TheRecordIsCarriedThroughAndItsChangedFieldsWrittenBack) {
  Make({"/LIST"});
  door().stages.modes[0] = [&](DoorSession& d) {
    d.exit_info.SetFileArea(7);
    d.exit_info.SetFileGroup(3);
    // Two door minutes pass before GetKey, and they have to show in both time fields of the
    // record: the signed one at 721 goes from 5 to 7, the minutes left at 1293 from 45 to 43.
    fake_->ticks.Advance(2 * kTicksPerDoorMinute);
    fake_->keyboard.Push(platform::ExtendedKey(platform::scan::kCtrlPgUp));
    GetKey(d);
  };
  EXPECT_EQ(RunDoor(door()), 0);
  // Starting from the bytes as written makes the comparison cover the whole record: a byte outside
  // the five fields patched here must come back as it was.
  testsupport::Bytes expected = written_exit_info_;
  testsupport::PutU16(expected, 1196, 7);
  testsupport::PutU16(expected, 1199, 3);
  testsupport::PutI16(expected, 721, 5 + 2);
  testsupport::PutU16(expected, 1293, 45 - 2);
  testsupport::PutU16(expected, 1305, 2100);
  EXPECT_EQ(testsupport::ReadHostFile(ExitInfoFile()), expected);
}

TEST_F(DoorRunTest, EveryEndWritesTheRecordBack) {
  struct Case {
    const char* name;
    std::function<void(FakeDoor&)> mode;
    int code;
    const char* message;
  };
  // The ends differ in where their code comes from: EndDoor and FatalError use the door's own
  // numbers, a file error uses the DOS error number (5 for access denied), and bad_alloc is turned
  // by RunDoor into 8. The message with control bytes shows each of them as one space, so the line
  // cannot steer the sysop's terminal.
  const std::vector<Case> cases = {
      {"carrier lost during a screen",
       [](FakeDoor& f) {
         // The carrier falls while the rows are going out, so the end may come from one of the
         // writes; GetKey is there to notice it at the latest.
         f.link.DropCarrierAfterSends(1);
         for (std::uint8_t row = 1; row <= 24; ++row) WriteAt(f.door, 1, row, "row");
         GetKey(f.door);
       },
       kExitCarrierLost, "\xFE Error: Carrier lost"},
      {"carrier lost while waiting for a key",
       [](FakeDoor& f) {
         f.WhenIdle([&f] { f.link.DropCarrier(); });
         GetKey(f.door);
       },
       kExitCarrierLost, "\xFE Error: Carrier lost"},
      {"time limit",
       [](FakeDoor& f) {
         f.FreezeTime();
         f.WhenIdle([&f] { f.ticks.Advance(40u * kTicksPerDoorMinute); });
         GetKey(f.door);
       },
       kExitTimeLimit, "\xFE Error: Timelimit exceeded"},
      {"fatal error", [](FakeDoor&) { FatalError("Unable to open FILES.RA"); }, kExitFatalError,
       "\xFE Error: Unable to open FILES.RA"},
      {"file error",
       [](FakeDoor&) {
         EndOnFileError({platform::DosError::kAccessDenied, platform::FileOperation::kOpen, "C:\\RA\\FILES.RA"});
       },
       5, "\xFE Error: 5 opening C:\\RA\\FILES.RA"},
      {"a message with control bytes from the configuration",
       [](FakeDoor&) { FatalError("Language file K\x1b[2J\r\n.TXT not found ..."); }, kExitFatalError,
       "\xFE Error: Language file K [2J  .TXT not found ..."},
      {"out of memory", [](FakeDoor&) { throw std::bad_alloc(); }, 8, "\xFE Error: 8 Not enough memory"},
  };
  for (const Case& c : cases) {
    // The case before has written area 9 back, which would satisfy the check below even if this
    // case wrote nothing.
    WriteExitInfo(ExitInfoFile());
    FakeDoor& fake = Make({"/LIST"});
    fake.door.stages.modes[0] = [&](DoorSession&) {
      // Changed before the session ends, so that finding 9 in the file proves the write-back
      // happened after this point.
      fake.door.exit_info.SetFileArea(9);
      c.mode(fake);
    };
    bool closed = false;
    fake.door.stages.closing = [&](DoorSession&) { closed = true; };
    EXPECT_EQ(RunDoor(fake.door), c.code) << c.name;
    EXPECT_EQ(ErrorRow(), c.message) << c.name;
    // An end travels as an exception out of MainSequence, past the closing stage, which is reached
    // only when the modes return.
    EXPECT_FALSE(closed) << c.name;
    const testsupport::Bytes back = testsupport::ReadHostFile(ExitInfoFile());
    EXPECT_EQ(testsupport::GetU16(back, 1196), 9) << c.name;
    // Some cases let time pass, which changes fields such as those at 721 and 1293, so only the
    // part from 1310 on is compared with the record as written.
    EXPECT_TRUE(std::equal(back.begin() + 1310, back.end(), written_exit_info_.begin() + 1310)) << c.name;
  }
}

// Every end that leaves the line up gives the caller's terminal its own
// colours back as the last thing it gets; the usage text and a local
// session send nothing, nor does an end after the caller hung up.
TEST_F(DoorRunTest, TheCallersTerminalIsLeftInItsOwnColours) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::function<void(DoorSession&)> draw;
    std::function<void(FakeDoor&)> end;  // none: the normal end
    bool reset;
  };
  // Setting a colour is enough to make the reset necessary. The case that only clears the screen
  // expects it too, while the case that draws nothing expects no bytes at all.
  const auto colour = [](DoorSession& door) { SetColor(door, 14, 1); };
  const std::vector<Case> cases = {
      {"normal end", {"/LIST"}, colour, nullptr, true},
      {"after a clear", {"/LIST"}, [](DoorSession& door) { ClearScreen(door); }, nullptr, true},
      {"time limit",
       {"/LIST"},
       colour,
       [](FakeDoor& f) {
         // Sets the flag directly instead of moving the clock, so CheckTimeLimit ends the door at
         // this point.
         f.door.time.limit_reached.store(true);
         CheckTimeLimit(f.door);
       },
       true},
      {"fatal error", {"/LIST"}, colour, [](FakeDoor&) { FatalError("Unable to open FILES.RA"); }, true},
      {"carrier lost",
       {"/LIST"},
       colour,
       [](FakeDoor& f) {
         f.link.DropCarrier();
         CheckCarrier(f.door);
       },
       false},
      {"nothing drawn", {"/LIST"}, [](DoorSession&) {}, nullptr, false},
      {"local session", {"/L", "/LIST"}, colour, nullptr, false},
  };
  for (const Case& c : cases) {
    WriteExitInfo(ExitInfoFile());
    FakeDoor& fake = Make(c.words);
    std::size_t sends_before_end = 0;
    fake.door.stages.modes[0] = [&](DoorSession& door) {
      c.draw(door);
      // Counted after drawing and before the end, so that whatever follows in sends() comes from
      // the ending alone.
      sends_before_end = fake.link.sends().size();
      if (c.end) c.end(fake);
    };
    RunDoor(fake.door);
    const std::vector<std::string>& sends = fake.link.sends();
    const std::vector<std::string> at_end(sends.begin() + static_cast<std::ptrdiff_t>(sends_before_end), sends.end());
    // ESC [ 0 m is the ANSI sequence that resets colours and attributes. The whole list is
    // compared, so an extra send, or one after the reset, fails the case too.
    EXPECT_EQ(at_end, c.reset ? std::vector<std::string>{"\x1b[0m"} : std::vector<std::string>{}) << c.name;
  }
}

TEST_F(DoorRunTest, ABaudRateBelow300IsALocalSessionThatStillWritesBack) {
  exit_info_spec_.baud_rate = 0;
  exit_info_spec_.user_name = "Remote Name";
  WriteExitInfo(ExitInfoFile());
  std::string status;
  Make({"/LIST"});
  door().stages.modes[0] = [&](DoorSession& d) {
    status = d.screen.RowText(25);
    d.exit_info.SetFileGroup(4);
    WriteText(d, "local only");
  };
  EXPECT_EQ(RunDoor(door()), 0);
  EXPECT_EQ(status.substr(1, 11), "Remote Name");
  // T45 is the record's own time. A session started with /L shows T60 instead, so this one is
  // local but still took its data from EXITINFO.BBS.
  EXPECT_EQ(status.substr(44, 3), "T45");
  // Text was written during the mode, yet the link must not have been used at all, not even opened
  // or closed.
  EXPECT_EQ(fake_->link.operations(), 0);
  EXPECT_EQ(testsupport::GetU16(testsupport::ReadHostFile(ExitInfoFile()), 1199), 4);
}

// A local logon lets the host hand the sysop the terminal it had planned as
// the caller's line; nothing else does.
TEST_F(DoorRunTest, OnlyALocalLogonAsksTheHostForTheSysopsTerminal) {
  // The third case has a baud rate of 0 in the file as well, but with /L the record is not read,
  // so it does not count as a local logon.
  struct Case {
    const char* name;
    std::uint16_t baud_rate;
    std::vector<std::string> words;
    bool asked;
  };
  for (const Case& c : {Case{"a local logon", 0, {"/LIST"}, true}, Case{"a caller", 2400, {"/LIST"}, false},
                        Case{"the L switch", 0, {"/L"}, false}}) {
    exit_info_spec_.baud_rate = c.baud_rate;
    WriteExitInfo(ExitInfoFile());
    Make(c.words);
    int asked = 0;
    bool local_when_asked = false;
    door().host.local_logon = [&](DoorSession& d) {
      ++asked;
      // The hook must find local mode already set, since it may take the link away, and from then
      // on the door has to run to its end without one.
      local_when_asked = d.switches.local_mode;
      d.host.link = nullptr;
    };
    EXPECT_EQ(RunDoor(door()), kExitNormal) << c.name;
    EXPECT_EQ(asked, c.asked ? 1 : 0) << c.name;
    // Stays false when the hook is not called, so one comparison covers both outcomes.
    EXPECT_EQ(local_when_asked, c.asked) << c.name;
  }
}

// SIGTERM and SIGINT (the host's stop request) end the door as a hang-up
// does, through the exit routine, in local mode too; the record goes back.
TEST_F(DoorRunTest, AStopRequestEndsTheDoorWith101AndWritesBack) {
  // The rate 0 gives a local session and 2400 a caller on the line; the stop must work in both.
  for (const std::uint16_t baud_rate : {std::uint16_t{0}, std::uint16_t{2400}}) {
    exit_info_spec_.baud_rate = baud_rate;
    WriteExitInfo(ExitInfoFile());
    Make({"/LIST"});
    bool stop = false;
    door().host.stop_requested = [&] { return stop; };
    door().stages.modes[0] = [&](DoorSession& d) {
      d.exit_info.SetDownloadLimit(1234);
      // The request comes only once GetKey is waiting, so the test covers a door that sits idle
      // for a key and not one that checks on entry.
      fake_->WhenIdle([&] { stop = true; });
      GetKey(d);
      // Reached only if GetKey returns; the stop is expected to leave it as an exception.
      ADD_FAILURE() << "GetKey returned";
    };
    EXPECT_EQ(RunDoor(door()), kExitCarrierLost) << baud_rate;
    EXPECT_EQ(ErrorRow(), "\xFE Error: Carrier lost");
    EXPECT_EQ(testsupport::GetU16(testsupport::ReadHostFile(ExitInfoFile()), 1305), 1234) << baud_rate;
  }
}

// Two boards in one process, neither on the program's own drive map: each
// door reads its configuration, language and EXITINFO.BBS, and writes the
// record back, on the drive its own map gives C:.
TEST(DoorRunBoardsTest, TwoDoorsInOneProcessEachRunOnTheirOwnDrives) {
  struct Board {
    testsupport::ScratchDir dir;
    std::string caller;
    std::uint16_t area;
  };
  Board boards[] = {{testsupport::ScratchDir{"door-run-board-a"}, "Caller Of A", 7},
                    {testsupport::ScratchDir{"door-run-board-b"}, "Caller Of B", 9}};
  for (Board& board : boards) {
    testsupport::ConfigSpec config;
    config.language_file = "C:\\DOORS\\KELVANE.TXT";
    testsupport::WriteHostFile(board.dir.path() / "DOORS" / "KELVANE.CFG", testsupport::EncodeConfig(config));
    testsupport::WriteHostFile(board.dir.path() / "DOORS" / "KELVANE.TXT", std::string_view(kLanguage));
    testsupport::ExitInfoSpec exit_info;
    exit_info.user_name = board.caller;
    testsupport::WriteHostFile(board.dir.path() / "RA" / "EXITINFO.BBS", testsupport::EncodeExitInfo(exit_info));
  }
  ASSERT_FALSE(platform::ProgramDrives().RootOf('C')) << "the program's own map must not hold the boards";

  // Both doors exist before the first one runs, so a drive map shared between them would send the
  // first door to the second board's files.
  std::vector<std::unique_ptr<FakeDoor>> doors;
  for (Board& board : boards) {
    auto fake = std::make_unique<FakeDoor>(std::vector<std::string>{"/LIST"});
    fake->door.paths = DeriveProgramPaths("C:\\DOORS\\KELVANE.EXE", "C:\\RA", "C:\\TEMP");
    fake->door.paths.drives.Map('C', board.dir.path().string());
    // A copy, captured by value, because the callback runs long after this loop iteration is over.
    const std::uint16_t area = board.area;
    fake->door.stages.modes[0] = [area](DoorSession& d) { d.exit_info.SetFileArea(area); };
    doors.push_back(std::move(fake));
  }
  for (std::size_t i = 0; i < doors.size(); ++i) {
    EXPECT_EQ(RunDoor(doors[i]->door), 0) << boards[i].caller;
    EXPECT_EQ(doors[i]->door.exit_info.UserName(), boards[i].caller);
  }
  for (const Board& board : boards) {
    const testsupport::Bytes back = testsupport::ReadHostFile(board.dir.path() / "RA" / "EXITINFO.BBS");
    EXPECT_EQ(testsupport::GetU16(back, 1196), board.area) << board.caller;
  }
}

TEST_F(DoorRunTest, TheNodeSwitchReadsTheNodesDirectory) {
  // Without the file in C:\RA itself, a door that ignored /M2 would end with 103.
  fs::remove(ExitInfoFile());
  exit_info_spec_.user_name = "Node Two";
  WriteExitInfo(root() / "RA" / "NODE2" / "EXITINFO.BBS");
  Make({"/M2", "/LIST"});
  EXPECT_EQ(RunDoor(door()), 0);
  EXPECT_EQ(door().paths.SessionDir, "C:\\RA\\NODE2\\");
  EXPECT_EQ(door().exit_info.UserName(), "Node Two");
  EXPECT_EQ(door().switches.node_number, 2);
}

TEST_F(DoorRunTest, ModesRunInTheirFixedOrderWhateverTheCommandLine) {
  std::vector<std::string> ran;
  // Slash, hyphen and backslash all introduce a word, and case does not matter. The order here is
  // not the expected one on purpose: MainSequence walks kRunModeWords and asks for each word, so
  // the table decides. /LISTX is an unknown word and must add nothing to the list.
  Make({"/area", "-Keyword", "\\list", "/COMBI", "/LISTX"});
  for (std::size_t mode = 0; mode < kRunModeCount; ++mode) {
    // The index is captured by value, since the loop variable is gone by the time the stages run.
    door().stages.modes[mode] = [&ran, mode](DoorSession&) { ran.emplace_back(kRunModeWords[mode]); };
  }
  door().stages.closing = [&](DoorSession&) { ran.emplace_back("closing"); };
  EXPECT_EQ(RunDoor(door()), 0);
  EXPECT_EQ(ran, (std::vector<std::string>{"LIST", "KEYWORD", "COMBI", "AREA", "closing"}));
}

TEST_F(DoorRunTest, SwitchesAloneRunNoModeButTheClosing) {
  bool mode_ran = false;
  bool closed = false;
  // A switch counts as a word, so the usage text is not shown, but it names no mode; the run goes
  // straight from the start stage to the closing one.
  Make({"/C1"});
  door().stages.modes[0] = [&](DoorSession&) { mode_ran = true; };
  door().stages.closing = [&](DoorSession&) { closed = true; };
  EXPECT_EQ(RunDoor(door()), 0);
  EXPECT_FALSE(mode_ran);
  EXPECT_TRUE(closed);
  EXPECT_EQ(door().switches.com_port, 0);
  EXPECT_EQ(ErrorRow(), "");
}

TEST_F(DoorRunTest, StartStageSeesTheCurrentAreaAndAClearedScreen) {
  exit_info_spec_.file_area = 12;
  WriteExitInfo(ExitInfoFile());
  Make({"/LIST"});
  // Put on the screen before the run, so a blank first row shows that the screen was cleared
  // before the start stage and not merely empty.
  door().screen.Write("left over");
  std::uint16_t area_at_start = 0;
  std::string first_row;
  door().stages.start = [&](DoorSession& d) {
    area_at_start = d.current_area;
    first_row = d.screen.RowText(1);
  };
  EXPECT_EQ(RunDoor(door()), 0);
  EXPECT_EQ(area_at_start, 12);
  EXPECT_EQ(first_row, std::string(80, ' '));
}

TEST_F(DoorRunTest, TheLineIsOpenedAndReleasedOnceUnlessKeepPort) {
  EXPECT_EQ(Run({"/LIST"}), 0);
  EXPECT_EQ(fake_->link.open_calls(), 1);
  EXPECT_EQ(fake_->link.close_calls(), 1);
  EXPECT_EQ(Run({"/*", "/C2", "/LIST"}), 0);
  EXPECT_EQ(fake_->link.open_calls(), 0);
  EXPECT_EQ(fake_->link.close_calls(), 0);
  // The port is released also when the door ends before it was opened.
  fs::remove(ExitInfoFile());
  EXPECT_EQ(Run({"/LIST"}), kExitNoExitInfo);
  EXPECT_EQ(fake_->link.open_calls(), 0);
  EXPECT_EQ(fake_->link.close_calls(), 1);
}

TEST_F(DoorRunTest, TheExitRoutineRemovesTheTimerAndPausesOneSecond) {
  Make({"/LIST"});
  // Checked inside the mode, because after the run the timer must be gone and a timer that was
  // never installed would look the same.
  door().stages.modes[0] = [&](DoorSession&) { EXPECT_TRUE(fake_->ticks.installed()); };
  EXPECT_EQ(RunDoor(door()), 0);
  EXPECT_FALSE(fake_->ticks.installed());
  EXPECT_EQ(fake_->delay.total_ms(), 1000u);
  // Without an error line the cursor is left at the start of row 3, right below the closing
  // screen.
  EXPECT_EQ(door().screen.CursorColumn(), 1);
  EXPECT_EQ(door().screen.CursorRow(), 3);
}

TEST_F(DoorRunTest, AnEndInsideTheExitHookDoesNotRunTheExitRoutineAgain) {
  Make({"/LIST"});
  int hook_calls = 0;
  door().hooks.exit = [&](DoorSession&) {
    ++hook_calls;
    // RunDoor calls DoorExit outside its try block, so this exception has to be caught within the
    // exit routine; otherwise it would leave RunDoor. The code stays 0, and one pause of 1000 ms
    // shows a single pass.
    EndDoor(kExitCarrierLost);
  };
  EXPECT_EQ(RunDoor(door()), 0);
  EXPECT_EQ(hook_calls, 1);
  EXPECT_EQ(fake_->delay.total_ms(), 1000u);
}

TEST_F(DoorRunTest, TheExitChainRunsOnceLastLinkedFirstAtEveryEnd) {
  // Covers a mode that returns, an EndDoor and a FatalError. In all three the inner EndDoor of the
  // second step must neither change the code nor keep the first step from running.
  for (const int code : {kExitNormal, kExitCarrierLost, kExitFatalError}) {
    Make({"/LIST"});
    std::vector<std::string> ran;
    AddExitStep(door(), [&](DoorSession&) { ran.push_back("first"); });
    AddExitStep(door(), [&](DoorSession&) {
      ran.push_back("second");
      EndDoor(kExitTimeLimit);  // ends only this step
    });
    door().stages.modes[0] = [&](DoorSession&) {
      if (code == kExitFatalError) FatalError("boom");
      if (code != kExitNormal) EndDoor(code);
    };
    EXPECT_EQ(RunDoor(door()), code);
    EXPECT_EQ(ran, (std::vector<std::string>{"second", "first"})) << "exit code " << code;
  }
}

// Something that is no file stands where EXITINFO.BBS was: the record
// cannot be written back.
void PutADirectoryInPlaceOf(const fs::path& file) {
  // Has to go first: create_directory fails where a file of that name stands.
  fs::remove(file);
  fs::create_directory(file);
}

// The disk of the session directory is full when the door ends: the record
// cannot be written back, but the session ends as it ended (a DOS write
// fault has the number of a lost carrier, and the BBS would take it for a
// hang-up). The closing screen, standard error and the log say which file
// could not be written and why; the file keeps what it held.
TEST_F(DoorRunTest, AFailedWriteBackKeepsTheSessionsExitCodeAndSaysWhy) {
  struct Case {
    const char* what;
    int code;                // how the session ends
    std::string first_line;  // row 3 of the closing screen
  };
  // The size limit makes the write fail with EFBIG, which the door reports as DOS error 101. That
  // is also the number of a lost carrier, so passing it on as the exit code would mislead the BBS.
  const std::string failure =
      ExitInfoFile().string() + " could not be written back: " + std::strerror(EFBIG) + " (DOS error 101)";
  // After a normal end the failed write is the first error shown. After the other two the reason
  // for the end keeps row 3 and the failure follows it, which is why the full message is searched
  // for over four rows below.
  const std::vector<Case> cases{
      {"a normal end", kExitNormal, "\xFE Error: " + failure},
      {"the time limit", kExitTimeLimit, "\xFE Error: Timelimit exceeded"},
      {"a hang-up", kExitCarrierLost, "\xFE Error: Carrier lost"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    Make({"/LIST"});
    door().host.log_fd = pipe_fds[1];
    int code = -1;
    door().stages.modes[0] = [&](DoorSession&) {
      if (c.code != kExitNormal) EndDoor(c.code);
    };
    {
      // In a block of its own, so the limit applies to RunDoor only and is lifted before the test
      // goes on.
      const testsupport::FileSizeLimit full_disk(1000);
      code = RunDoor(door());
    }
    ::close(pipe_fds[1]);
    // The write end is closed by now; while it was open, reading to the end would wait for more.
    const std::string standard_error = testsupport::ReadToEnd(pipe_fds[0]);
    ::close(pipe_fds[0]);
    EXPECT_EQ(code, c.code);
    // Rows of 80 cells one after the other: a long line goes on in the next.
    const std::string closing = Row(3) + Row(4) + Row(5) + Row(6);
    EXPECT_EQ(closing.substr(0, c.first_line.size()), c.first_line);
    EXPECT_NE(closing.find("\xFE Error: " + failure), std::string::npos) << closing;
    EXPECT_NE(standard_error.find("Error: " + failure), std::string::npos) << standard_error;
    EXPECT_NE(fake_->log.Text().find(failure), std::string::npos) << fake_->log.Text();
    EXPECT_NE(fake_->log.Text().find("end " + std::to_string(c.code) + " ("), std::string::npos) << fake_->log.Text();
    // Not even the first 1000 bytes of a new record may have replaced the old content.
    EXPECT_EQ(testsupport::ReadHostFile(ExitInfoFile()), written_exit_info_) << "kept whole";
  }
}

// A DOS write fault in the middle of a session ends it with its number,
// which is that of a lost carrier: the error line names the failure, not a
// hang-up.
TEST_F(DoorRunTest, AWriteFaultEndsWith101AndSaysSoNotCarrierLost) {
  Make({"/LIST"});
  door().stages.modes[0] = [&](DoorSession&) {
    // Ends with the number 101 like a hang-up, so only the error text set here tells the two
    // apart.
    EndOnFileError({platform::DosError::kWriteFault, platform::FileOperation::kWrite, "C:\\RA\\NODE1\\1.KVL"});
  };
  EXPECT_EQ(RunDoor(door()), 101);
  const std::string expected = "\xFE Error: 101 writing C:\\RA\\NODE1\\1.KVL";
  EXPECT_EQ(Row(3).substr(0, expected.size()), expected);
  EXPECT_EQ(Row(3).find("Carrier lost"), std::string::npos);
}

// A Linux BBS logs the caller off on a hang-up without waiting for the
// door, and erases its drop file: the door then writes nothing back, makes
// no file anew, and says so in its log.
TEST_F(DoorRunTest, AnExitInfoTakenAwayDuringTheSessionIsNotMadeAnew) {
  for (const bool whole_directory : {false, true}) {
    SCOPED_TRACE(whole_directory ? "the session directory removed" : "the file removed");
    // Also restores the file, and its directory if need be, after the round before has removed it.
    WriteExitInfo(ExitInfoFile());
    Make({"/LIST"});
    door().stages.modes[0] = [&](DoorSession&) {
      if (whole_directory) {
        // Takes the whole RA directory, so a write-back that creates a temporary file would have
        // nowhere to put it.
        fs::remove_all(ExitInfoFile().parent_path());
      } else {
        fs::remove(ExitInfoFile());
      }
      EndDoor(kExitCarrierLost);
    };
    EXPECT_EQ(RunDoor(door()), kExitCarrierLost);
    EXPECT_FALSE(fs::exists(ExitInfoFile()));
    // is_empty throws for a directory that does not exist, so this is asked only when the file
    // alone was removed.
    if (!whole_directory) {
      EXPECT_TRUE(fs::is_empty(ExitInfoFile().parent_path())) << "no temporary file either";
    }
    EXPECT_NE(fake_->log.Text().find(ExitInfoFile().string() +
                                     " was taken away while the door ran (the BBS has gone on): the record was "
                                     "not written back"),
              std::string::npos)
        << fake_->log.Text();
  }
}

// A door that ends at once still leaves EXITINFO.BBS a stamp that a BBS
// comparing stamps at DOS's 2-second resolution sees changed.
TEST_F(DoorRunTest, TheWriteBackIsStampedAtLeastTwoSecondsAfterTheStampRead) {
  const fs::file_time_type read_stamp = fs::last_write_time(ExitInfoFile());
  // No mode is set and the delay is a fake, so the run takes far less than two seconds of real
  // time. The stamp therefore has to be moved ahead on purpose, and as the content is unchanged it
  // is the only sign of the write.
  EXPECT_EQ(Run({"/LIST"}), kExitNormal);
  EXPECT_GE(fs::last_write_time(ExitInfoFile()), read_stamp + std::chrono::seconds(2));
  EXPECT_EQ(testsupport::ReadHostFile(ExitInfoFile()), written_exit_info_);
}

// With RA a host directory the failed write-back names its file in one form.
TEST_F(DoorRunTest, AFailedWriteBackIsLoggedWithItsPathInOneForm) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  Make({"/LIST"});
  // Here RA is given as a host path and not as C:\RA, so the message must show that path as it is.
  // The drive map is assigned again because the new paths replaced it.
  door().paths = DeriveProgramPaths("C:\\DOORS\\KELVANE.EXE", (root() / "RA").string(), "C:\\TEMP");
  door().paths.drives = platform::ProgramDrives();
  door().host.log_fd = pipe_fds[1];
  // Done during the mode, after the record was read, so that only the write-back meets the
  // directory.
  door().stages.modes[0] = [&](DoorSession&) { PutADirectoryInPlaceOf(root() / "RA" / "EXITINFO.BBS"); };
  EXPECT_EQ(RunDoor(door()), kExitNormal);
  ::close(pipe_fds[1]);
  const std::string log = testsupport::ReadToEnd(pipe_fds[0]);
  ::close(pipe_fds[0]);
  EXPECT_NE(log.find("Error: " + (root() / "RA" / "EXITINFO.BBS").string() +
                     " could not be written back: File access denied (DOS error 5)"),
            std::string::npos)
      << log;
}

TEST_F(DoorRunTest, WithoutASysopTerminalTheErrorAndUsageGoToTheLog) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  Make({"LIST"});
  // Both doors write to the same pipe one after the other, so the first door's error line must be
  // the very start: "Error: Incorrect commandline" and its line feed make 29 characters.
  door().host.log_fd = pipe_fds[1];
  EXPECT_EQ(RunDoor(door()), kExitBadCommandLine);
  Make({});
  door().host.log_fd = pipe_fds[1];
  EXPECT_EQ(RunDoor(door()), 0);
  ::close(pipe_fds[1]);
  const std::string log = testsupport::ReadToEnd(pipe_fds[0]);
  ::close(pipe_fds[0]);
  EXPECT_EQ(log.substr(0, 29), "Error: Incorrect commandline\n");
  EXPECT_NE(log.find("Usage:\n  KELVANE /[C#|M#|L|KEYWORD|LIST|NEWFILES|COMBI]\n\nExplanation of options:\n"),
            std::string::npos);
}

}  // namespace
}  // namespace kelvane
