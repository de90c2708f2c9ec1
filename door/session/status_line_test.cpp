/*
 * Checks the layout of the status line at its widest values, and that drawing it again touches
 * neither the local screen nor the caller's line without need.
 */
#include "door/session/status_line.h"

#include <gtest/gtest.h>

#include "door/session/testing/fake_door.h"

namespace kelvane {
namespace {

using testing::FakeDoor;

TEST(StatusLine, FieldsKeepTheirColumns) {
  FakeDoor fake;
  ExitInfo record;
  record.SetUserName("A Caller With A Long Name");
  record.SetUserLocation("Somewhere Far Away Indeed");
  record.SetBaudRate(65535);
  record.SetMinutesLeft(65535);
  record.SetDownloadLimit(64999);
  fake.StartSession(/*local=*/false, record);
  // Name and location, 25 characters each, are cut to 15. The fields then fill 57 columns, which
  // leaves 23 blanks up to 80.
  EXPECT_EQ(StatusLineText(fake.door),
            " A Caller With A of Somewhere Far A B65535  T65535 D64999" + std::string(23, ' '));
  EXPECT_EQ(fake.door.screen.RowText(25), StatusLineText(fake.door));
  for (int column = 1; column <= 80; ++column) EXPECT_EQ(fake.door.screen.CellAt(column, 25).attribute, 0x70);
}

TEST(StatusLine, DrawnOnlyWhenRow25DiffersAndNeverSentToTheCaller) {
  FakeDoor fake;
  fake.StartSession(/*local=*/false);
  // Starting the session has already drawn the line, so the next draw must change nothing.
  const std::uint64_t changes = fake.door.screen.ChangeCount();
  DrawStatusLine(fake.door);
  EXPECT_EQ(fake.door.screen.ChangeCount(), changes);
  fake.door.screen.DirectWrite(1, 25, "x", 0x07);
  DrawStatusLine(fake.door);
  EXPECT_EQ(fake.door.screen.RowText(25), StatusLineText(fake.door));
  EXPECT_TRUE(fake.link.sends().empty());
}

}  // namespace
}  // namespace kelvane
