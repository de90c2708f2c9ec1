/*
 * Checks the text, colours and redrawing of the sysop's line on a fake door, whose screen can be
 * read back cell by cell. StartSession leaves the line on row 25, so the first test reads it
 * without a draw. The later tests disturb the screen or the session's figures, call DrawStatusLine
 * and compare row 25 with a freshly built StatusLineText.
 */
#include "door/session/status_line.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "door/session/testing/fake_door.h"

namespace kelvane {
namespace {

using testing::FakeDoor;

// Name and location are cut at 15 characters, and 65535 takes five of the speed's six columns,
// hence the two spaces before T. The fields add up to 57 columns, which leaves 23 of padding.
TEST(StatusLine, FieldsKeepTheirColumns) {
  FakeDoor fake;
  ExitInfo record;
  record.SetUserName("A Caller With A Long Name");
  record.SetUserLocation("Somewhere Far Away Indeed");
  record.SetBaudRate(65535);
  record.SetMinutesLeft(65535);
  record.SetDownloadLimit(64999);
  fake.StartSession(/*local=*/false, record);
  EXPECT_EQ(StatusLineText(fake.door),
            " A Caller With A of Somewhere Far A B65535  T65535 D64999" + std::string(23, ' '));
  EXPECT_EQ(fake.door.screen.RowText(25), StatusLineText(fake.door));
  for (int column = 1; column <= 80; ++column) EXPECT_EQ(fake.door.screen.CellAt(column, 25).attribute, 0x70);
}

TEST(StatusLine, DrawnOnlyWhenRow25DiffersAndNeverSentToTheCaller) {
  FakeDoor fake;
  fake.StartSession(/*local=*/false);
  const std::uint64_t changes = fake.door.screen.ChangeCount();
  DrawStatusLine(fake.door);
  EXPECT_EQ(fake.door.screen.ChangeCount(), changes);
  // Spoils column 1 and moves the change count, so the draw gets past its early return, finds
  // unequal cells and writes the row again.
  fake.door.screen.DirectWrite(1, 25, "x", 0x07);
  DrawStatusLine(fake.door);
  EXPECT_EQ(fake.door.screen.RowText(25), StatusLineText(fake.door));
  EXPECT_TRUE(fake.link.sends().empty());
}

// Whatever moved since the line was last drawn, its row shows it again: the
// figures on a screen left alone, row 25 on a screen put back or cleared.
TEST(StatusLine, RedrawnAfterEachChangeOfItsFiguresOrOfRow25) {
  FakeDoor fake;
  fake.StartSession(/*local=*/false);
  struct Step {
    const char* what;
    std::function<void(DoorSession&)> change;
  };
  const std::vector<Step> steps = {
      {"allowance", [](DoorSession& door) { door.exit_info.SetDownloadLimit(77); }},
      {"minutes left", [](DoorSession& door) { door.time.minutes_left.store(12); }},
      {"name", [](DoorSession& door) { door.exit_info.SetUserName("Another Caller"); }},
      {"screen put back", [](DoorSession& door) { door.screen.Restore(platform::ScreenImage{}); }},
      {"screen filled", [](DoorSession& door) { door.screen.Fill('#', 0x1F); }},
      {"cell attribute", [](DoorSession& door) { door.screen.SetAttributeAt(80, 25, 0x07); }},
  };
  for (const Step& step : steps) {
    step.change(fake.door);
    DrawStatusLine(fake.door);
    EXPECT_EQ(fake.door.screen.RowText(25), StatusLineText(fake.door)) << step.what;
    // The last step changes one cell's colour and no text, so RowText alone would pass without a
    // redraw.
    for (int column = 1; column <= 80; ++column) {
      EXPECT_EQ(fake.door.screen.CellAt(column, 25).attribute, 0x70) << step.what << " column " << column;
    }
  }
}

}  // namespace
}  // namespace kelvane
