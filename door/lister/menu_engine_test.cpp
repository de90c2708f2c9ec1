#include "door/lister/menu_engine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "door/lister/list_commands.h"
#include "door/lister/list_screen.h"
#include "door/lister/testing/lister_fixture.h"
#include "door/session/door_end.h"
#include "door/session/key_input.h"
#include "door/session/terminal_output.h"
#include "testsupport/scripted_caller.h"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using testing::EndCode;
using testing::NumberedFiles;
using testsupport::ScriptedCaller;

// Held as std::string so that key sequences can be joined to literals with +.
const std::string kUp(ScriptedCaller::Up());
const std::string kDown(ScriptedCaller::Down());
const std::string kLeft(ScriptedCaller::Left());
const std::string kRight(ScriptedCaller::Right());

// A list screen whose non-interactive actions only record that they ran;
// FLAG is the real one and VIEW records the file it was asked to show.
class MenuEngineTest : public testing::ListerFixture {
 protected:
  void SetUp() override {
    AddArea(NumberedFiles(5));
    Start();
    LoadArea(door(), false, false);
    DrawFrame(door());
    lister().TopLine = 1;
    DrawPage(door());
    // MenuAction::kFlag and kView are left out on purpose: their interactive handlers have to read
    // keys themselves for the cases below to mean anything.
    for (const auto& [action, name] : std::vector<std::pair<MenuAction, std::string>>{{MenuAction::kMore, "MORE"},
                                                                                      {MenuAction::kBack, "BACK"},
                                                                                      {MenuAction::kTagList, "TAGLIST"},
                                                                                      {MenuAction::kArea, "AREA"},
                                                                                      {MenuAction::kGroup, "GROUP"},
                                                                                      {MenuAction::kHelp, "HELP"}}) {
      // The name is copied into the handler, since the vector it comes from is gone when the loop
      // ends and the handlers run much later.
      BindMenuAction(door(), action, [this, name = name](DoorSession&) { ran_.push_back(name); });
    }
    // Recording alone would not do here: RunMenu returns only once LeaveFlag is set, so the real
    // command still has to be called.
    BindMenuAction(door(), MenuAction::kQuit, [this](DoorSession& d) {
      ran_.push_back("QUIT");
      QuitCommand(d);
    });
    BindMenuAction(door(), MenuAction::kNext, [this](DoorSession& d) {
      ran_.push_back("NEXT");
      NextCommand(d);
    });
    // The recorded number is the file's line on the page, so "view 2" shows that the cursor had
    // moved down once from the first file.
    lister().ViewAction = [this](DoorSession&, std::uint8_t spot) { ran_.push_back("view " + std::to_string(spot)); };
    // Drops the output of the drawing above, so that Sent() holds only what a test itself causes.
    ClearSent();
  }

  // Runs a table with the keys typed; the last key must end the menu.
  std::vector<std::string> Run(MenuTable table, const std::string& keys, std::uint8_t first = 1) {
    // Handlers append, so without this a second Run in the same test would also return the names
    // of the first.
    ran_.clear();
    fake->link.Type(keys);
    RunMenu(door(), LoadMenuTable(door(), table), first);
    // A key left in the queue means the menu ended earlier than the test expected, even if the
    // recorded names happen to match.
    EXPECT_FALSE(fake->link.HasInput()) << "keys left over";
    return ran_;
  }

  std::vector<std::string> ran_;
};

TEST_F(MenuEngineTest, KeysAndWhatTheyRun) {
  struct Case {
    const char* name;
    MenuTable table;
    std::string keys;
    std::vector<std::string> ran;
    std::uint8_t current_after;
    std::uint8_t first = 1;
  };
  const std::vector<Case> cases = {
      {"a lower-case hot key runs its item", MenuTable::kList, "mq", {"MORE", "QUIT"}, 9},
      {"Enter runs the selected item", MenuTable::kList, "\rq", {"MORE", "QUIT"}, 9},
      {"Esc, Up and Down on MORE do nothing",
       MenuTable::kList,
       "\x1bx" + kUp + kDown + "\r" + "q",
       {"MORE", "QUIT"},
       9},
      {"other keys are ignored", MenuTable::kList, "xz1 \r" + std::string("q"), {"MORE", "QUIT"}, 9},
      {"Left on MORE selects QUIT", MenuTable::kList, kLeft + "\r", {"QUIT"}, 9},
      {"Right walks to the next item", MenuTable::kList, kRight + kRight + kRight + "\r" + "q", {"BACK", "QUIT"}, 9},
      {"F while FLAG is selected does nothing; V goes to VIEW at once on the same file",
       MenuTable::kList,
       "ff" + kDown + "v\rq",
       {"view 2", "QUIT"},
       9},
      {"Right leaves FLAG for VIEW", MenuTable::kList, "f" + kRight + "\rq", {"view 1", "QUIT"}, 9},
      {"a hot key from VIEW runs its item", MenuTable::kList, "vtq", {"TAGLIST", "QUIT"}, 9},
      {"Left on MORE selects END!, and Left on END! selects ?",
       MenuTable::kKeywordBrowse,
       kLeft + kLeft + "\r" + "e",
       {"HELP", "QUIT"},
       8},
      {"Right on END! selects MORE", MenuTable::kNewFilesBrowse, kRight + "\r" + "e", {"MORE", "QUIT"}, 8, 8},
      {"NEXT! ends the scan's menu with the continue flag", MenuTable::kCombiBrowse, "n", {"NEXT"}, 6},
      {"the final menu starts on AGAIN", MenuTable::kKeywordFinal, "\r", {"NEXT"}, 6, 6},
      {"the caller's PgDn and PgUp run MORE and BACK",
       MenuTable::kList,
       "\x1b[6~\x1b[5~q",
       {"MORE", "BACK", "QUIT"},
       9},
      {"so do the ANSI-BBS forms", MenuTable::kList, "\x1b[U\x1b[Vq", {"MORE", "BACK", "QUIT"}, 9},
      {"PgDn from FLAG's key loop runs MORE", MenuTable::kList, "f\x1b[6~q", {"MORE", "QUIT"}, 9},
      {"PgDn and PgUp in a search menu", MenuTable::kKeywordBrowse, "\x1b[6~\x1b[Ve", {"MORE", "BACK", "QUIT"}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.table, c.keys, c.first), c.ran);
    EXPECT_EQ(lister().CurrentItem, c.current_after);
    EXPECT_TRUE(lister().LeaveFlag);
    EXPECT_TRUE(Agree());
  }
}

// Each of the seven tables as the caller meets it: its items on row 24 at
// their columns, and each item's key running its item. FLAG and VIEW read
// keys themselves: Enter in FLAG tags the file under the cursor and moves
// the cursor on, Enter in VIEW shows the file under it, and the next
// item's key leaves them.
TEST_F(MenuEngineTest, EveryTableShowsItsItemsAndEachKeyRunsItsItem) {
  struct Case {
    const char* name;
    std::vector<MenuTable> tables;
    std::string keys;
    std::vector<std::string> ran;
    std::string bar;  // row 24 once the menu has ended, between the frame's half blocks
  };
  const std::string browse_bar = "  MORE   FLAG   VIEW   BACK   TAGLiST   NEXT!                     ?   END!  ";
  const std::string final_bar = "  MORE   FLAG   VIEW   BACK   TAGLiST   AGAIN                     ?   QUIT  ";
  const std::vector<std::string> search_ran = {"MORE", "view 2", "BACK", "TAGLIST", "HELP", "QUIT"};
  const std::vector<Case> cases = {
      {"the list menu",
       {MenuTable::kList},
       "mf\rv\rbtag?q",
       {"MORE", "view 2", "BACK", "TAGLIST", "AREA", "GROUP", "HELP", "QUIT"},
       "  MORE   FLAG   VIEW   BACK   TAGLiST   AREA   GROUP              ?   QUIT  "},
      {"a browse menu during a search's scan",
       {MenuTable::kKeywordBrowse, MenuTable::kNewFilesBrowse, MenuTable::kCombiBrowse},
       "mf\rv\rbt?e",
       search_ran,
       browse_bar},
      {"NEXT! in a browse menu",
       {MenuTable::kKeywordBrowse, MenuTable::kNewFilesBrowse, MenuTable::kCombiBrowse},
       "n",
       {"NEXT"},
       browse_bar},
      {"a search's final menu",
       {MenuTable::kKeywordFinal, MenuTable::kNewFilesFinal, MenuTable::kCombiFinal},
       "mf\rv\rbt?q",
       search_ran,
       final_bar},
      {"AGAIN in a final menu",
       {MenuTable::kKeywordFinal, MenuTable::kNewFilesFinal, MenuTable::kCombiFinal},
       "a",
       {"NEXT"},
       final_bar},
  };
  for (const Case& c : cases) {
    for (const MenuTable table : c.tables) {
      SCOPED_TRACE(std::string(c.name) + ", table " + std::to_string(static_cast<int>(table)));
      lister().Tags.Clear();
      DrawFrame(door());
      DrawPage(door());
      EXPECT_EQ(Run(table, c.keys), c.ran);
      EXPECT_EQ(LocalRow(24), " \xDE" + c.bar + "\xDD");
      EXPECT_EQ(lister().Tags.size(), c.keys.find('f') == std::string::npos ? 0u : 1u) << "FLAG tags the file";
      EXPECT_TRUE(Agree());
    }
  }
}

// Outside the menu's own key reads (a handler waiting for a key of its
// own) PgDn and PgUp are dropped whole, as every other sequence is.
TEST_F(MenuEngineTest, PageKeysAreDroppedWhereAHandlerReadsKeys) {
  BindMenuAction(door(), MenuAction::kHelp,
                 [this](DoorSession& d) { ran_.push_back(std::string("key ") + static_cast<char>(GetKey(d))); });
  EXPECT_EQ(Run(MenuTable::kList, "?\x1b[6~\x1b[Uxq"), (std::vector<std::string>{"key x", "QUIT"}));
}

TEST_F(MenuEngineTest, NextSetsTheContinueFlagAndQuitDoesNot) {
  // Starts from a known value, because RunMenu resets LeaveFlag but leaves this flag alone.
  lister().ContinueFlag = false;
  Run(MenuTable::kKeywordBrowse, "e");
  EXPECT_FALSE(lister().ContinueFlag);
  Run(MenuTable::kKeywordBrowse, "n");
  EXPECT_TRUE(lister().ContinueFlag);
  // The menu never clears it: its reader does.
  Run(MenuTable::kKeywordBrowse, "e");
  EXPECT_TRUE(lister().ContinueFlag);
}

TEST_F(MenuEngineTest, TheLightbarLooks) {
  fake->link.Type("q");
  RunMenu(door(), LoadMenuTable(door(), MenuTable::kList), 1);
  const std::string sent = Sent();
  // Unselected: " MORE " in the inactive colours (7 on 0); selected: the half
  // blocks in the active background on black around the label in 15 on 1.
  EXPECT_NE(sent.find("\x1b[0;37;40m\x1b[24;4H MORE "), std::string::npos);
  // Colour 1 is blue in the text-mode order but 4 in ANSI, hence 34 and 44. The half blocks take
  // the bar's background as their foreground, which makes them look like its ends.
  EXPECT_NE(sent.find("\x1b[0;34;40m\x1b[24;4H\xDE\x1b[1;37;44mMORE\x1b[0;34;40m\xDD"), std::string::npos);
  EXPECT_TRUE(Agree());
  // MORE was redrawn unselected before Q was acted on, so columns 4 and 9 are blanks again. The
  // half block in column 2 is not part of the item, which starts in column 4.
  EXPECT_EQ(LocalRow(24).substr(0, 40), " \xDE  MORE   FLAG   VIEW   BACK   TAGLiST ");
  EXPECT_EQ(LocalAttribute(5, 24), 0x07);
}

TEST_F(MenuEngineTest, TheCursorOfThePageStartsOnTheFirstFileAtEveryRun) {
  fake->link.Type("f" + kDown + kDown + "q");
  RunMenu(door(), LoadMenuTable(door(), MenuTable::kList), 1);
  // F hands the keys to FLAG, whose handler moves the cursor from 1 to 3 on the two Downs. The
  // next run must put it back to 1, which "view 1" proves.
  EXPECT_EQ(lister().SpotCursor, 3);
  EXPECT_EQ(Run(MenuTable::kList, "v\rq"), (std::vector<std::string>{"view 1", "QUIT"}));
}

TEST_F(MenuEngineTest, AnInteractiveItemWithoutAnActionIsAPlainItem) {
  // Nothing bound to VIEW: selecting it must not loop on it for ever.
  BindMenuAction(door(), MenuAction::kView, {});
  // V selects VIEW, but with no action bound it is left waiting like a plain item. Enter then
  // finds nothing to run, so only Q is recorded.
  EXPECT_EQ(Run(MenuTable::kList, "v\rq"), std::vector<std::string>{"QUIT"});
}

TEST_F(MenuEngineTest, AnEmptyMenuReturnsAtOnce) {
  RunMenu(door(), 0, 1);
  // The zero count is caught before any item is drawn or key read, so this needs no typed input to
  // return.
  EXPECT_EQ(Sent(), "");
}

// "-.-" in the current directory, for RestoreMenuState.
class MenuStateFileTest : public MenuEngineTest {
 protected:
  void SetUp() override {
    MenuEngineTest::SetUp();
    // RestoreMenuState opens "-.-" by a relative name, so the test has to change the current
    // directory. The old one must be saved before the change.
    saved_dir_ = fs::current_path();
    fs::create_directories(root() / "CWD");
    fs::current_path(root() / "CWD");
  }
  // The current directory belongs to the whole process, so later tests would inherit it.
  void TearDown() override { fs::current_path(saved_dir_); }

  // The index counts from 0 while menu slots count from 1: index 8 of the list table is QUIT, slot
  // 9.
  static MenuItem ItemOf(MenuTable table, std::size_t index) { return MenuTableItems(table)[index]; }

  // Lays out ten records of 25 bytes, filling absent ones with zeros, then the selected item: 251
  // bytes. `cut` takes bytes off the end, the selection first, and must not exceed 251.
  void WriteState(const std::vector<MenuItem>& items, std::uint8_t current, std::size_t cut = 0) {
    testsupport::Bytes bytes;
    for (const MenuItem& item : items) bytes.insert(bytes.end(), item.bytes.begin(), item.bytes.end());
    bytes.resize(250, 0);
    bytes.push_back(current);
    bytes.resize(bytes.size() - cut);
    testsupport::WriteHostFile(root() / "CWD" / "-.-", bytes);
  }

  fs::path saved_dir_;
};

TEST_F(MenuStateFileTest, RestoredItemsAreBoundByHotKeyAndLabelNeverByTheirHandlerBytes) {
  MenuItem quit = ItemOf(MenuTable::kKeywordFinal, 7);
  quit.bytes[20] = static_cast<std::uint8_t>(MenuAction::kMore);  // the file's handler field says otherwise
  MenuItem more = ItemOf(MenuTable::kList, 0);
  more.bytes[24] = 1;  // and claims MORE reads keys itself
  more.bytes[20] = 0xAB;
  more.bytes[23] = 0xCD;
  MenuItem stranger = ItemOf(MenuTable::kList, 4);
  stranger.bytes[0] = 'X';  // a hot key no table knows
  MenuItem again = ItemOf(MenuTable::kCombiFinal, 5);
  WriteState({more, quit, stranger, again}, 2);

  // No menu has run yet, so the check for a working menu is skipped and the records are taken even
  // though one of them matches no table. That one is bound to kNone.
  RestoreMenuState(door());
  EXPECT_FALSE(fs::exists(root() / "CWD" / "-.-"));
  EXPECT_EQ(lister().CurrentItem, 2);
  EXPECT_EQ(lister().Item(1).Handler(), MenuAction::kMore);
  // Binding the action rewrites the interactive byte too, so the 1 stored in the file does not
  // survive.
  EXPECT_FALSE(lister().Item(1).Interactive());
  EXPECT_EQ(lister().Item(2).Handler(), MenuAction::kQuit);
  EXPECT_EQ(lister().Item(3).Handler(), MenuAction::kNone);
  EXPECT_EQ(lister().Item(4).Handler(), MenuAction::kNext);
  EXPECT_EQ(lister().Item(5).Handler(), MenuAction::kNone);  // an all-zero record
  EXPECT_EQ(RestoredItemAction(ItemOf(MenuTable::kList, 1)), MenuAction::kFlag);
}

TEST_F(MenuStateFileTest, AFileLeftAtTheEndOfAnAreaSelectionReplacesTheMenu) {
  // The area selection restores the menu state when it ends.
  BindMenuAction(door(), MenuAction::kArea, [](DoorSession& d) { RestoreMenuState(d); });
  // Slot 3 becomes QUIT and is selected; Enter runs it.
  WriteState({ItemOf(MenuTable::kList, 0), ItemOf(MenuTable::kList, 1), ItemOf(MenuTable::kList, 8),
              ItemOf(MenuTable::kList, 5), ItemOf(MenuTable::kList, 4), ItemOf(MenuTable::kList, 5),
              ItemOf(MenuTable::kList, 6), ItemOf(MenuTable::kList, 7), ItemOf(MenuTable::kList, 2)},
             3);
  // A restores the file while the menu is running. All nine items are bound and the selection,
  // slot 3, itself ends the menu, so the set is accepted. Enter then runs the new slot 3 without
  // any further move.
  EXPECT_EQ(Run(MenuTable::kList, "a\r"), std::vector<std::string>{"QUIT"});
  EXPECT_EQ(lister().CurrentItem, 3);
  EXPECT_FALSE(fs::exists(root() / "CWD" / "-.-"));
  EXPECT_TRUE(Agree());
}

// A "-.-" that does not make a working menu is read and deleted, and the
// running menu goes on with its own table: Q still quits.
TEST_F(MenuStateFileTest, AFileThatMakesNoWorkingMenuIsIgnored) {
  BindMenuAction(door(), MenuAction::kArea, [](DoorSession& d) { RestoreMenuState(d); });
  const std::vector<MenuItem> list(MenuTableItems(MenuTable::kList).begin(), MenuTableItems(MenuTable::kList).end());
  std::vector<MenuItem> outside = list;
  // Ten is a real slot, but links are checked against the nine items of the running menu, not
  // against the ten slots.
  outside[3].bytes[18] = 10;  // BACK's RightItem past the nine items
  std::vector<MenuItem> no_way_out = list;
  for (MenuItem& item : no_way_out) {
    // The copy brings MORE's links along, and these stay inside the menu. Every item is thus bound
    // and linked correctly, and only the search for a way out can reject the set.
    if (item.HotKey() == 'Q') item = list[0];  // QUIT becomes a second MORE
  }
  std::vector<MenuItem> unknown = list;
  unknown[8].bytes[0] = 'X';  // a hot key no table knows
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 noise(15);
  testsupport::Bytes random(251);
  for (std::uint8_t& byte : random) byte = static_cast<std::uint8_t>(noise());
  struct Case {
    const char* name;
    std::function<void()> write;
  };
  const std::vector<Case> cases = {
      {"zeros", [&] { WriteState({}, 0); }},
      {"random bytes", [&] { testsupport::WriteHostFile(root() / "CWD" / "-.-", random); }},
      {"a link outside the menu", [&] { WriteState(outside, 1); }},
      {"a selection outside the menu", [&] { WriteState(list, 10); }},
      {"no item that ends the menu", [&] { WriteState(no_way_out, 1); }},
      {"an item the door does not know", [&] { WriteState(unknown, 1); }},
      {"cut short by a byte", [&] { WriteState(list, 1, /*cut=*/1); }},
      {"empty", [&] { testsupport::WriteHostFile(root() / "CWD" / "-.-", ""); }},
  };
  for (const Case& c : cases) {
    c.write();
    // A reads and deletes the file without recording a name. Q then works only if the menu's own
    // table is still in place, with QUIT in slot 9.
    EXPECT_EQ(Run(MenuTable::kList, "aq"), std::vector<std::string>{"QUIT"}) << c.name;
    EXPECT_EQ(lister().CurrentItem, 9) << c.name;
    EXPECT_EQ(lister().Item(9).Handler(), MenuAction::kQuit) << c.name;
    EXPECT_FALSE(fs::exists(root() / "CWD" / "-.-")) << c.name;
  }
}

TEST_F(MenuStateFileTest, RestoredLinksAndSelectionOutsideTheMenuAreNotFollowed) {
  MenuItem more = ItemOf(MenuTable::kList, 0);
  more.bytes[18] = 0;   // RightItem
  more.bytes[19] = 77;  // LeftItem
  std::vector<MenuItem> items(MenuTableItems(MenuTable::kList).begin(), MenuTableItems(MenuTable::kList).end());
  items[0] = more;
  WriteState(items, 200);
  RestoreMenuState(door());
  // 200 is beyond the ten slots, so the selection falls back to 1. The bad links are kept as read,
  // and it is RunMenu that must refuse to follow them.
  EXPECT_EQ(lister().CurrentItem, 1);
  fake->link.Type(kRight + kLeft + "\r" + "q");
  ran_.clear();
  // Called directly because the Run helper would load a table over the restored items. Right leads
  // to 0 and Left to 77, so the selection stays on MORE and Enter runs it.
  RunMenu(door(), 9, 1);
  EXPECT_EQ(ran_, (std::vector<std::string>{"MORE", "QUIT"}));
}

// No file, a file cut short (empty, one byte less, a few records): nothing
// changes, and a short file is deleted, so it cannot end later sessions.
TEST_F(MenuStateFileTest, NoFileOrAShortFileChangesNothing) {
  const std::array<MenuItem, kMenuSlotCount> before = lister().MenuItems;
  RestoreMenuState(door());
  EXPECT_EQ(std::memcmp(before.data(), lister().MenuItems.data(), sizeof before), 0);

  const std::vector<MenuItem> list(MenuTableItems(MenuTable::kList).begin(), MenuTableItems(MenuTable::kList).end());
  // These leave 250, 151 and 0 bytes: the selection missing, six records and one stray byte, and
  // an empty file.
  for (const std::size_t cut : {std::size_t{1}, std::size_t{100}, std::size_t{251}}) {
    WriteState(list, 1, cut);
    RestoreMenuState(door());
    EXPECT_EQ(std::memcmp(before.data(), lister().MenuItems.data(), sizeof before), 0) << cut;
    EXPECT_FALSE(fs::exists(root() / "CWD" / "-.-")) << cut;
  }
}

// A read that fails ends the door, the file named by its full host path.
TEST_F(MenuStateFileTest, AFailingReadEndsTheDoorNamingTheHostPath) {
  // Reading a process's memory at offset 0 fails with EIO.
  fs::create_symlink("/proc/self/mem", root() / "CWD" / "-.-");
  try {
    RestoreMenuState(door());
    // Without this the test would pass silently if no DoorEnd were thrown.
    ADD_FAILURE() << "the door went on";
  } catch (const DoorEnd& end) {
    EXPECT_EQ(end.code, 100);
    // The expected path is that of the link itself: making a path absolute and normalising it
    // lexically does not follow symbolic links.
    EXPECT_EQ(end.error_text, "100 reading " + (fs::current_path() / "-.-").string());
  }
}

}  // namespace
}  // namespace kelvane
