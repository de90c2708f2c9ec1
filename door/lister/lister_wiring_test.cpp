#include "door/lister/lister_wiring.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <string>
#include <vector>

#include "door/lister/list_screen.h"
#include "door/lister/message_line.h"
#include "door/lister/testing/lister_fixture.h"
#include "door/session/door_end.h"
#include "door/session/door_run.h"
#include "door/session/key_input.h"
#include "door/session/terminal_output.h"
#include "platform/bios_keys.h"
#include "testsupport/scripted_caller.h"
#include "testsupport/system_cp437.h"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using testing::File;
using testing::NumberedFiles;
using testsupport::ScriptedCaller;
using testsupport::TagSpec;

// The code and message a piece of the door ended with.
struct Ending {
  int code = -1;
  std::string message;
};
Ending EndingOf(const std::function<void()>& piece) {
  try {
    piece();
  } catch (const DoorEnd& end) {
    return {end.code, end.error_text};
  }
  return {};
}

class ListerWiringTest : public testing::ListerFixture {
 protected:
  fs::path TagListFile() { return board.SessionHostDir(0) / "TAGLIST.RA"; }
};

TEST_F(ListerWiringTest, TheStartStageSetsUpTheLister) {
  AddArea(NumberedFiles(1), 1, "First area");
  AddArea(NumberedFiles(1), 2, "Second area");
  exit_info.file_area = 2;
  board.SetTagList({TagSpec{.name = "A.ZIP", .size = 10}, TagSpec{.name = "B.ZIP", .size = 20}});
  Start(/*run_start=*/false);
  lister().Filters = SearchFilters{"OLD", 960101};
  lister().TipsOn = false;
  ListerStart(door());
  EXPECT_TRUE(lister().Filters.SearchKeyword.empty());
  EXPECT_EQ(lister().Filters.SearchDate, 0);
  EXPECT_TRUE(lister().TipsOn);
  EXPECT_NE(lister().Listing, nullptr);
  EXPECT_EQ(lister().Area.AreaName(), "Second area");
  ASSERT_EQ(lister().Tags.size(), 2u);
  EXPECT_EQ(lister().Tags.Entry(0).TagName(), "B.ZIP");
  // The idle hook is the tip.
  door().language.Parse(std::string(testing::kListerTexts) + "The only tip\r\n");
  ASSERT_TRUE(door().hooks.idle);
  door().hooks.idle(door());
  EXPECT_NE(Sent().find("The only tip"), std::string::npos);
}

TEST_F(ListerWiringTest, StartWithoutTagListIsAnEmptyListAndWithACutOneKeepsItsWholeRecords) {
  AddArea(NumberedFiles(1));
  Start();
  EXPECT_TRUE(lister().Tags.empty());
  EXPECT_EQ(Sent(), "");

  testsupport::Bytes cut = testsupport::EncodeTagList({TagSpec{.name = "A.ZIP"}, TagSpec{.name = "B.ZIP"}});
  cut.resize(75);
  testsupport::WriteHostFile(TagListFile(), cut);
  ListerStart(door());
  ASSERT_EQ(lister().Tags.size(), 1u);
  EXPECT_EQ(lister().Tags.Entry(0).TagName(), "A.ZIP");
}

TEST_F(ListerWiringTest, NoFilesRaIsFatal) {
  Start(/*run_start=*/false);
  fs::remove(board.HostPath("C:\\RA\\FILES.RA"));
  const Ending ending = EndingOf([&] { ListerStart(door()); });
  EXPECT_EQ(ending.code, kExitFatalError);
  EXPECT_EQ(ending.message, "Unable to open FILES.RA");
}

TEST_F(ListerWiringTest, AMissingHeaderFileBesideItsDescriptionsIsFatalWithItsPath) {
  AddArea(NumberedFiles(3), 1, "Test area", testsupport::AreaFilesOnDisk::kTextOnly);
  Start();
  const Ending ending = EndingOf([&] { ListMode(door()); });
  EXPECT_EQ(ending.code, kExitFatalError);
  EXPECT_EQ(ending.message, "Unable to open the HEADER file \"C:\\RA\\FILEBASE\\HDR\\FDB1.HDR\"");
}

TEST_F(ListerWiringTest, AHeaderFileEndingInAPartRecordListsItsWholeRecords) {
  AddArea(NumberedFiles(3));
  Start();
  const fs::path header = board.HostPath("C:\\RA\\FILEBASE\\HDR\\FDB1.HDR");
  testsupport::Bytes bytes = testsupport::ReadHostFile(header);
  bytes.resize(194 * 2 + 100);
  testsupport::WriteHostFile(header, bytes);
  fake->link.Type("q");
  ListMode(door());
  EXPECT_EQ(ListingOf(door()).HeaderCount(), 2);
}

// The sysop's Ctrl-PgUp and Ctrl-PgDn change the allowance; the caller's
// "kb left" follows at once, in the menu and in the middle of a line input,
// which then goes on where it stood.
TEST_F(ListerWiringTest, TheSysopsAllowanceKeysRedrawTheTagFiguresAtOnce) {
  AddArea(NumberedFiles(3));
  Start();
  const int area_row = door().config.AreaStatusY.Get();
  auto kb_left = [&] { return Caller().Row(area_row).substr(63, 5); };
  std::vector<std::string> seen;
  fake->WhenIdle([&] { fake->keyboard.Push(platform::ExtendedKey(platform::scan::kCtrlPgUp)); });
  fake->WhenIdle([&] {
    seen.push_back(kb_left());
    fake->keyboard.Push(platform::ExtendedKey(platform::scan::kCtrlPgDn));
  });
  fake->WhenIdle([&] {
    seen.push_back(kb_left());
    fake->keyboard.Push(platform::ExtendedKey(platform::scan::kCtrlPgDn));
  });
  fake->WhenIdle([&] {
    seen.push_back(kb_left());
    fake->link.Type("q");
  });
  ListMode(door());
  EXPECT_EQ(seen, (std::vector<std::string>{"2100 ", "2000 ", "1900 "}));
  EXPECT_TRUE(Agree());

  // In a line input the typed text goes on at the cursor.
  DrawFrame(door());
  DrawStatus(door(), StatusPart::kAll);
  SetColor(door(), 14, 0);
  fake->WhenIdle([&] { fake->link.Type("a"); });
  fake->WhenIdle([&] { fake->keyboard.Push(platform::ExtendedKey(platform::scan::kCtrlPgUp)); });
  fake->WhenIdle([&] { fake->link.Type("b\r"); });
  EXPECT_EQ(InputLine(door(), 3, 10, "", 8), "ab");
  EXPECT_EQ(kb_left(), "2000 ");
  EXPECT_EQ(LocalRow(10), "  ab");
  EXPECT_EQ(LocalAttribute(4, 10), 14);
  EXPECT_TRUE(Agree());
}

// While the bars are off the screen (a full-screen text), the keys change
// the allowance and draw nothing.
TEST_F(ListerWiringTest, TheAllowanceKeysDrawNothingWhileTheBarsAreOffTheScreen) {
  AddArea(NumberedFiles(3));
  Start();
  DrawFrame(door());
  ClearScreen(door());
  ClearSent();
  fake->keyboard.Push(platform::ExtendedKey(platform::scan::kCtrlPgUp));
  EXPECT_EQ(GetKey(door()), 0);
  EXPECT_EQ(door().exit_info.DownloadLimit(), 2100);
  EXPECT_EQ(Sent(), "");
}

TEST_F(ListerWiringTest, AMissingDescriptionFileListsAnEmptyAreaWithoutAMessage) {
  AddArea(NumberedFiles(3), 1, "Test area", testsupport::AreaFilesOnDisk::kHeaderOnly);
  Start();
  fake->link.Type("q");
  ListMode(door());
  for (int row = 3; row <= 22; ++row) EXPECT_EQ(LocalRow(row), "") << row;
  EXPECT_EQ(LocalRow(1).substr(3, 9), "Test area");
  EXPECT_TRUE(Agree());
}

TEST_F(ListerWiringTest, TheListModeShowsTheAreaAndItsMenu) {
  AddArea(NumberedFiles(25), 1, "Utilities");
  Start();
  fake->link.Type("mbq");
  ListMode(door());
  EXPECT_EQ(LocalRow(1).substr(3, 9), "Utilities");
  EXPECT_EQ(LocalRow(4).substr(0, 11), "  FILE1.ZIP");
  EXPECT_EQ(LocalRow(24).substr(0, 10), " \xDE  MORE  ");
  EXPECT_TRUE(lister().LeaveFlag);
  EXPECT_TRUE(Agree());
}

TEST_F(ListerWiringTest, TheClosingStageSavesTheTagListAndFreesThePools) {
  AddArea(NumberedFiles(3));
  board.SetTagList({TagSpec{.name = "A.ZIP", .size = 10}, TagSpec{.name = "B.ZIP", .size = 20}});
  Start();
  ListerClosing(door());
  EXPECT_EQ(lister().Listing, nullptr);
  EXPECT_EQ(LocalRow(13).substr(32), "Goodbye now");
  // Loading reversed the records; saving writes the newest first.
  EXPECT_EQ(testsupport::ReadHostFile(TagListFile()),
            testsupport::EncodeTagList({TagSpec{.name = "B.ZIP", .size = 20}, TagSpec{.name = "A.ZIP", .size = 10}}));
  EXPECT_TRUE(Agree());
}

TEST_F(ListerWiringTest, ATagListThatCannotBeWrittenIsLostWithoutAMessage) {
  AddArea(NumberedFiles(3));
  Start();
  door().paths.SessionDir = "C:\\NOWHERE\\";
  EXPECT_EQ(EndingOf([&] { ListerClosing(door()); }).code, -1);
}

// The whole door in one process: configuration, language, EXITINFO.BBS and
// the board on disk, the main sequence of RunDoor with the lister wired in.
class ListerRunTest : public ListerWiringTest {
 protected:
  // The board written, the door set up with `words` and `keys` typed, not
  // yet run.
  void Start(std::vector<std::string> words, const std::string& keys) {
    config.language_file = "C:\\DOORS\\KELVANE.TXT";
    testsupport::WriteHostFile(root() / "DOORS" / "KELVANE.CFG", testsupport::EncodeConfig(config));
    testsupport::WriteHostFile(root() / "DOORS" / "KELVANE.TXT", language);
    board.SetExitInfo(exit_info);
    board.Write();
    fake = std::make_unique<testing::FakeDoor>(std::move(words));
    door().paths = DeriveProgramPaths("C:\\DOORS\\KELVANE.EXE", "C:\\RA", "C:\\TEMP");
    door().paths.drives = platform::ProgramDrives();
    WireLister(door());
    fake->link.Type(keys);
  }

  int Run(std::vector<std::string> words, const std::string& keys) {
    Start(std::move(words), keys);
    return RunDoor(door());
  }
};

TEST_F(ListerRunTest, AListSessionHandsTheTaggedFilesToTheBbs) {
  std::vector<testsupport::FileSpec> files = NumberedFiles(25, 4096);
  files[0].text_72 = "Uploader";
  files[0].byte_71 = 3;
  files[0].word_168 = 77;
  AddArea(files, 1, "Utilities");
  board.SetTagList({TagSpec{.name = "EARLIER.ZIP", .area = 5, .record = 9, .size = 2048}});
  const std::string down(ScriptedCaller::Down());
  const std::string up(ScriptedCaller::Up());
  // Page forward and back; tag FILE1 and FILE2, untag FILE2; in the tag
  // list remove the earlier tag (the oldest, at the bottom); quit.
  const std::string keys = "mb" + std::string("f\r\r") + up + "\r" + "t" + down + "d" + "\r" + "q";
  EXPECT_EQ(Run({"/LIST"}, keys), 0);
  EXPECT_FALSE(fake->link.HasInput());
  const testsupport::Bytes tags = testsupport::ReadHostFile(TagListFile());
  EXPECT_EQ(tags, testsupport::EncodeTagList({testsupport::TagSpecFor(board.areas()[0].files[0], 1, 1)}));
}

// A caller on a UTF-8 terminal: at every key of a LIST session (paging,
// tagging, the tag list, the help screen) the caller's screen, read as
// UTF-8 by a terminal, holds cell for cell what the sysop's screen holds,
// CP437 letters, boxes and blocks included. What the door sends for the
// upper half is UTF-8 only: no raw CP437 byte reaches the caller. The
// EXITINFO.BBS and TAGLIST.RA it leaves are those of the same session
// without the switch, byte for byte.
TEST_F(ListerRunTest, AUtf8CallerSeesTheSysopsScreen) {
  std::vector<testsupport::FileSpec> files = NumberedFiles(30, 4096);
  files[0].description = {
      "Caf\x82 cr\x8Ame br\x81l\x82"
      "e \xC9\xCD\xBB \xB0\xB1\xB2\xDB",
      "Stra\xE1"
      "e 20\xF8 \xAB\xAC"};
  files[3].description = {
      "\x9B\x9C\x9D \xE0\xE1\xE2\xE3 \xFE\xFF\x7F"
      "DEL end"};
  AddArea(files, 1, "Caf\x82 area");
  help_file = "~Help~ \xC4\xC4\xC4 \xB3 Caf\x82\r\n";
  const std::string down(ScriptedCaller::Down());
  const std::string up(ScriptedCaller::Up());
  const std::vector<std::string> keys = {"m",  "b", "f",  "\r", "\r", up,  "\r", "t",
                                         down, "d", "\r", "?",  " ",  "f", "\r", "q"};
  config.language_file = "C:\\DOORS\\KELVANE.TXT";
  testsupport::WriteHostFile(root() / "DOORS" / "KELVANE.CFG", testsupport::EncodeConfig(config));
  testsupport::WriteHostFile(root() / "DOORS" / "KELVANE.TXT", language);
  testsupport::WriteHostFile(root() / "DOORS" / "KELVANE.NFO", std::string_view(*help_file));
  board.SetExitInfo(exit_info);

  // The session with `words`; with /UTF8 the screens are compared at every key.
  const auto run = [&](const std::vector<std::string>& words, bool utf8) {
    fs::remove(TagListFile());
    board.Write();
    fake = std::make_unique<testing::FakeDoor>(words);
    door().paths = DeriveProgramPaths("C:\\DOORS\\KELVANE.EXE", "C:\\RA", "C:\\TEMP");
    door().paths.drives = platform::ProgramDrives();
    WireLister(door());
    testsupport::AnsiScreenModel caller(utf8 ? testsupport::AnsiScreenModel::Charset::kUtf8
                                             : testsupport::AnsiScreenModel::Charset::kCp437);
    std::size_t fed = 0;
    int compared = 0;
    for (const std::string& key : keys) {
      fake->WhenIdle([&, key] {
        for (; fed < fake->link.sends().size(); ++fed) caller.Feed(fake->link.sends()[fed]);
        EXPECT_TRUE(testing::ScreensAgree(door().screen, caller)) << "before key " << compared;
        ++compared;
        fake->link.Type(key);
      });
    }
    EXPECT_EQ(RunDoor(door()), 0);
    EXPECT_EQ(compared, static_cast<int>(keys.size()));
    EXPECT_FALSE(fake->link.HasInput());
  };
  run({"/LIST", "/UTF8"}, true);
  for (const std::string& sent : fake->link.sends()) {
    EXPECT_TRUE(testsupport::SystemUtf8ToCp437(sent).has_value()) << "not UTF-8 of CP437 characters: " << sent;
  }
  const testsupport::Bytes utf8_exit_info = testsupport::ReadHostFile(board.SessionHostDir(0) / "EXITINFO.BBS");
  const testsupport::Bytes utf8_tags = testsupport::ReadHostFile(TagListFile());
  EXPECT_FALSE(utf8_tags.empty()) << "the session tagged files";

  run({"/LIST"}, false);
  EXPECT_EQ(testsupport::ReadHostFile(board.SessionHostDir(0) / "EXITINFO.BBS"), utf8_exit_info);
  EXPECT_EQ(testsupport::ReadHostFile(TagListFile()), utf8_tags);
}

// The door collects what a screen update sends and hands it to the line
// at once: a LIST session (paging, tagging, the tag list, the help screen,
// a message) sends the caller the same bytes in the same order as with one
// send per string, in far fewer writes, and at every key wait the caller
// has already been sent all of it: the terminal shows what the sysop sees.
TEST_F(ListerRunTest, ACollectedSessionSendsTheSameBytesAndAllOfThemBeforeEachKey) {
  AddArea(NumberedFiles(40, 4096), 1, "Utilities");
  help_file = "~Help~ for callers\r\n";
  const std::string down(ScriptedCaller::Down());
  const std::string up(ScriptedCaller::Up());
  const std::vector<std::string> keys = {"m",  "m", "b",  "f",  "\r", down, "\r", up,
                                         "\r", "t", down, "\r", "?",  " ",  "q"};
  config.language_file = "C:\\DOORS\\KELVANE.TXT";
  testsupport::WriteHostFile(root() / "DOORS" / "KELVANE.CFG", testsupport::EncodeConfig(config));
  testsupport::WriteHostFile(root() / "DOORS" / "KELVANE.TXT", language);
  testsupport::WriteHostFile(root() / "DOORS" / "KELVANE.NFO", std::string_view(*help_file));
  board.SetExitInfo(exit_info);

  struct Session {
    std::vector<std::string> at_keys;  // what had reached the line at each key wait
    std::string all;
    std::size_t writes = 0;
  };
  const auto run = [&](bool collect) {
    Session session;
    fs::remove(TagListFile());
    board.Write();
    fake = std::make_unique<testing::FakeDoor>(std::vector<std::string>{"/LIST"});
    door().paths = DeriveProgramPaths("C:\\DOORS\\KELVANE.EXE", "C:\\RA", "C:\\TEMP");
    door().paths.drives = platform::ProgramDrives();
    door().collect_remote = collect;
    WireLister(door());
    for (const std::string& key : keys) {
      fake->WhenIdle([&, key] {
        session.at_keys.push_back(fake->link.Delivered());
        testsupport::AnsiScreenModel caller;
        caller.Feed(session.at_keys.back());
        EXPECT_TRUE(testing::ScreensAgree(door().screen, caller)) << "before key " << session.at_keys.size();
        fake->link.Type(key);
      });
    }
    EXPECT_EQ(RunDoor(door()), 0);
    EXPECT_FALSE(fake->link.HasInput());
    session.all = fake->link.Delivered();
    session.writes = fake->link.counters().write_calls;
    return session;
  };
  const Session one_by_one = run(false);
  const Session collected = run(true);
  ASSERT_EQ(collected.at_keys.size(), keys.size());
  EXPECT_EQ(collected.at_keys, one_by_one.at_keys);
  EXPECT_EQ(collected.all, one_by_one.all);
  EXPECT_LT(collected.writes * 10, one_by_one.writes) << collected.writes << " writes against " << one_by_one.writes;
}

TEST_F(ListerRunTest, SwitchesWithoutAModeRunOnlyTheClosingSteps) {
  AddArea(NumberedFiles(3));
  board.SetTagList({TagSpec{.name = "A.ZIP", .size = 10}, TagSpec{.name = "B.ZIP", .size = 20}});
  EXPECT_EQ(Run({"/C1"}, ""), 0);
  EXPECT_EQ(testsupport::ReadHostFile(TagListFile()),
            testsupport::EncodeTagList({TagSpec{.name = "B.ZIP", .size = 20}, TagSpec{.name = "A.ZIP", .size = 10}}));
}

// The BBS logged the caller off and took EXITINFO.BBS away while the door
// still ran: at the door's normal end neither file is written, since the
// next caller on the node would be handed them.
TEST_F(ListerRunTest, NoTagListIsWrittenBesideAnExitInfoTheBbsTookAway) {
  AddArea(NumberedFiles(3));
  const fs::path exit_info_file = board.SessionHostDir(0) / "EXITINFO.BBS";
  Start({"/LIST"}, "f\r");
  fake->WhenIdle([&] {
    fs::remove(exit_info_file);
    fake->link.Type("q");
  });
  EXPECT_EQ(RunDoor(door()), 0);
  EXPECT_FALSE(fs::exists(TagListFile()));
  EXPECT_FALSE(fs::exists(exit_info_file));
  const std::string log = fake->log.Text();
  EXPECT_NE(log.find("the tags were not written: " + exit_info_file.string() +
                     " was taken away while the door ran (the BBS has gone on)"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("end 0 (normal end): Test Caller, 5 minutes used, 45 left, 1 file tagged\n"), std::string::npos)
      << log;
}

// The session directory's disk is full at the caller's QUIT: neither
// TAGLIST.RA nor EXITINFO.BBS can be written. The end is still the normal
// one (exit code 0, not the 101 of a DOS write fault, which the BBS would
// take for a hang-up); the closing screen and the log say which files
// could not be written and why, and both keep what they held.
TEST_F(ListerRunTest, AFullDiskAtQuitKeepsTheNormalEndAndSaysWhichFilesWereNotWritten) {
  AddArea(NumberedFiles(3));
  board.SetTagList({TagSpec{.name = "A.ZIP", .size = 10}});
  const testsupport::Bytes tags_before = testsupport::EncodeTagList({TagSpec{.name = "A.ZIP", .size = 10}});
  Start({"/LIST"}, "f\rq");
  int code = -1;
  {
    // Smaller than a tag list of two entries and than the record.
    const testsupport::FileSizeLimit full_disk(60);
    code = RunDoor(door());
  }
  EXPECT_EQ(code, kExitNormal);
  const std::string why = std::string(" could not be written back: ") + std::strerror(EFBIG) + " (DOS error 101)";
  const std::string tag_list = TagListFile().string() + why;
  const std::string exit_info_file = (board.SessionHostDir(0) / "EXITINFO.BBS").string() + why;
  std::string closing;
  for (int row = 3; row <= 8; ++row) closing += door().screen.RowText(row);
  EXPECT_EQ(closing.find("\xFE Error: " + tag_list), 0u) << closing;
  EXPECT_NE(closing.find("\xFE Error: " + exit_info_file), std::string::npos) << closing;
  const std::string log = fake->log.Text();
  EXPECT_NE(log.find(tag_list), std::string::npos) << log;
  EXPECT_NE(log.find(exit_info_file), std::string::npos) << log;
  EXPECT_NE(log.find("end 0 (normal end)"), std::string::npos) << log;
  EXPECT_EQ(testsupport::ReadHostFile(TagListFile()), tags_before);
  EXPECT_EQ(testsupport::ReadHostFile(board.SessionHostDir(0) / "EXITINFO.BBS"),
            testsupport::EncodeExitInfo(exit_info));
}

TEST_F(ListerRunTest, AnEndOtherThanTheNormalOneKeepsTheOldTagList) {
  AddArea(NumberedFiles(3));
  board.SetTagList({TagSpec{.name = "A.ZIP", .size = 10}});
  const testsupport::Bytes before = testsupport::EncodeTagList({TagSpec{.name = "A.ZIP", .size = 10}});
  // The caller tags a file and hangs up.
  Start({"/LIST"}, "f\r");
  fake->WhenIdle([&] { fake->link.DropCarrier(); });
  EXPECT_EQ(RunDoor(door()), kExitCarrierLost);
  EXPECT_EQ(testsupport::ReadHostFile(TagListFile()), before);
}

}  // namespace
}  // namespace kelvane
