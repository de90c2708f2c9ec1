/*
 * Checks the menu tables as built and the record's accessors on odd bytes. The first test walks
 * the tables through their neighbour links, the second compares raw bytes with the expected
 * layout, and the third fills a record by hand, bypassing MakeMenuItem.
 */
#include "door/lister/menu_item.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvane {
namespace {

TEST(MenuTables, RightAndLeftWalkEveryTableInOrderAndWrap) {
  for (int t = 0; t < static_cast<int>(kMenuTableCount); ++t) {
    const auto items = MenuTableItems(static_cast<MenuTable>(t));
    const std::size_t n = items.size();
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_EQ(items[i].RightItem(), (i + 1) % n + 1) << "table " << t << " item " << i + 1;
      // Adding n first keeps the unsigned subtraction from wrapping at i = 0: with nine items, (0
      // + 9 - 1) % 9 + 1 gives 9.
      EXPECT_EQ(items[i].LeftItem(), (i + n - 1) % n + 1) << "table " << t << " item " << i + 1;
    }
  }
}

TEST(MenuItemRecord, TheTwentyFiveBytesOfAnItem) {
  const MenuItem& more = MenuTableItems(MenuTable::kList)[0];
  const std::array<std::uint8_t, 25> expected = {'M', 4, 24, 15, 1, 7, 0, 4, 'M', 'O', 'R', 'E', 0,
                                                 0,   0, 0,  0,  0, 2, 9, 1, 0,   0,   0,   0};
  EXPECT_EQ(more.bytes, expected);

  const MenuItem& next = MenuTableItems(MenuTable::kKeywordBrowse)[5];
  EXPECT_EQ(std::vector<std::uint8_t>(next.bytes.begin() + 2, next.bytes.begin() + 7),
            (std::vector<std::uint8_t>{24, 0, 0, 0, 0}));
  const MenuItem& again = MenuTableItems(MenuTable::kKeywordFinal)[5];
  EXPECT_EQ(std::vector<std::uint8_t>(again.bytes.begin() + 2, again.bytes.begin() + 7),
            (std::vector<std::uint8_t>{24, 15, 1, 7, 0}));

  const MenuItem& flag = MenuTableItems(MenuTable::kList)[1];
  EXPECT_EQ(flag.bytes[24], 1);
  EXPECT_EQ(flag.bytes[20], static_cast<std::uint8_t>(MenuAction::kFlag));
}

TEST(MenuItemRecord, ALabelLengthOverTenAndAForeignHandlerAreHarmless) {
  MenuItem item;
  item.bytes[7] = 200;
  // Fills all ten label bytes, so a view running past the capacity would differ from the ten X's.
  for (std::size_t i = 8; i < 18; ++i) item.bytes[i] = 'X';
  EXPECT_EQ(item.Label(), "XXXXXXXXXX");
  item.bytes[20] = 0x34;
  item.bytes[22] = 0x12;  // a far pointer of whatever program wrote the record
  // The four bytes read as 0x00120034, far above the last action number, 10.
  EXPECT_EQ(item.Handler(), MenuAction::kNone);
}

}  // namespace
}  // namespace kelvane
