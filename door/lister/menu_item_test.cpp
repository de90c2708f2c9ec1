/*
 * Checks the menu tables against rows written out again here, so a slip in either copy shows up.
 * Rows decodes a table through the MenuItem accessors and ExpectRows compares the result item by
 * item. A separate test works out the neighbours by arithmetic, and the record tests look at raw
 * bytes, which the accessors do not fully expose.
 */
#include "door/lister/menu_item.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvane {
namespace {

// One decoded item in plain types: the byte fields are widened to int, so that a failure shows
// them as plain numbers, and the label is a copy.
struct ItemRow {
  char hot_key;
  std::string label;
  int column;
  int right;
  int left;
  MenuAction action;
  bool interactive;
};

std::vector<ItemRow> Rows(MenuTable table) {
  std::vector<ItemRow> rows;
  for (const MenuItem& item : MenuTableItems(table)) {
    // The values must follow the field order of ItemRow. Column, right and left are all int, so a
    // swap would still compile.
    rows.push_back({static_cast<char>(item.HotKey()), std::string(item.Label()), item.Column(), item.RightItem(),
                    item.LeftItem(), item.Handler(), item.Interactive()});
  }
  return rows;
}

void ExpectRows(MenuTable table, const std::vector<ItemRow>& expected, const char* name) {
  const std::vector<ItemRow> rows = Rows(table);
  // A size mismatch leaves this function at once, so the loop cannot index past the end of the
  // expected rows. The calling test itself goes on.
  ASSERT_EQ(rows.size(), expected.size()) << name;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Names the table and the item in each failure below; the 1 is added because the menus number
    // their items from 1.
    SCOPED_TRACE(std::string(name) + " item " + std::to_string(i + 1));
    EXPECT_EQ(rows[i].hot_key, expected[i].hot_key);
    EXPECT_EQ(rows[i].label, expected[i].label);
    EXPECT_EQ(rows[i].column, expected[i].column);
    EXPECT_EQ(rows[i].right, expected[i].right);
    EXPECT_EQ(rows[i].left, expected[i].left);
    EXPECT_EQ(rows[i].action, expected[i].action);
    EXPECT_EQ(rows[i].interactive, expected[i].interactive);
  }
}

TEST(MenuTables, TheListMenu) {
  ExpectRows(MenuTable::kList,
             {
                 {'M', "MORE", 4, 2, 9, MenuAction::kMore, false},
                 {'F', "FLAG", 11, 3, 1, MenuAction::kFlag, true},
                 {'V', "VIEW", 18, 4, 2, MenuAction::kView, true},
                 {'B', "BACK", 25, 5, 3, MenuAction::kBack, false},
                 {'T', "TAGLiST", 32, 6, 4, MenuAction::kTagList, false},
                 {'A', "AREA", 42, 7, 5, MenuAction::kArea, false},
                 {'G', "GROUP", 49, 8, 6, MenuAction::kGroup, false},
                 {'?', "?", 68, 9, 7, MenuAction::kHelp, false},
                 {'Q', "QUIT", 72, 1, 8, MenuAction::kQuit, false},
             },
             "list");
}

TEST(MenuTables, TheSearchMenusOfAllThreeSearches) {
  // The five items that browse and final menus share. MORE has 8 on its left here, not 9, because
  // these menus have eight items.
  const std::vector<ItemRow> common = {
      {'M', "MORE", 4, 2, 8, MenuAction::kMore, false},        {'F', "FLAG", 11, 3, 1, MenuAction::kFlag, true},
      {'V', "VIEW", 18, 4, 2, MenuAction::kView, true},        {'B', "BACK", 25, 5, 3, MenuAction::kBack, false},
      {'T', "TAGLiST", 32, 6, 4, MenuAction::kTagList, false},
  };
  std::vector<ItemRow> browse = common;
  browse.push_back({'N', "NEXT!", 42, 7, 5, MenuAction::kNext, false});
  browse.push_back({'?', "?", 68, 8, 6, MenuAction::kHelp, false});
  browse.push_back({'E', "END!", 72, 1, 7, MenuAction::kQuit, false});
  std::vector<ItemRow> final_menu = common;
  final_menu.push_back({'A', "AGAIN", 42, 7, 5, MenuAction::kNext, false});
  final_menu.push_back({'?', "?", 68, 8, 6, MenuAction::kHelp, false});
  final_menu.push_back({'Q', "QUIT", 72, 1, 7, MenuAction::kQuit, false});
  for (const MenuTable table : {MenuTable::kKeywordBrowse, MenuTable::kNewFilesBrowse, MenuTable::kCombiBrowse}) {
    ExpectRows(table, browse, "browse");
  }
  for (const MenuTable table : {MenuTable::kKeywordFinal, MenuTable::kNewFilesFinal, MenuTable::kCombiFinal}) {
    ExpectRows(table, final_menu, "final");
  }
}

TEST(MenuTables, RightAndLeftWalkEveryTableInOrderAndWrap) {
  // Relies on the enumerators running from 0 without gaps; a table added to the enum is covered
  // once kMenuTableCount is raised with it.
  for (int t = 0; t < static_cast<int>(kMenuTableCount); ++t) {
    const auto items = MenuTableItems(static_cast<MenuTable>(t));
    const std::size_t n = items.size();
    for (std::size_t i = 0; i < n; ++i) {
      // With nine items, the last one (i = 8) gives (8 + 1) % 9 + 1 = 1, the wrap to the first.
      EXPECT_EQ(items[i].RightItem(), (i + 1) % n + 1) << "table " << t << " item " << i + 1;
      // Adding n before taking 1 away keeps the unsigned index from going below zero: for i = 0
      // and n = 9 the result is 8 % 9 + 1 = 9.
      EXPECT_EQ(items[i].LeftItem(), (i + n - 1) % n + 1) << "table " << t << " item " << i + 1;
    }
  }
}

TEST(MenuItemRecord, TheTwentyFiveBytesOfAnItem) {
  const MenuItem& more = MenuTableItems(MenuTable::kList)[0];
  // The second 4 is the label length at offset 7, followed by MORE and six zeros of padding up to
  // offset 17. Then come right 2, left 9, the action number 1 in four bytes with the lowest first,
  // and Interactive 0.
  const std::array<std::uint8_t, 25> expected = {'M', 4, 24, 15, 1, 7, 0, 4, 'M', 'O', 'R', 'E', 0,
                                                 0,   0, 0,  0,  0, 2, 9, 1, 0,   0,   0,   0};
  EXPECT_EQ(more.bytes, expected);

  const MenuItem& next = MenuTableItems(MenuTable::kKeywordBrowse)[5];
  EXPECT_EQ(std::vector<std::uint8_t>(next.bytes.begin() + 2, next.bytes.begin() + 7),
            (std::vector<std::uint8_t>{24, 0, 0, 0, 0}));
  // Index 5 is item 6, as with NEXT! above. Both run the same action, so this pair shows that the
  // unread bytes depend on the label.
  const MenuItem& again = MenuTableItems(MenuTable::kKeywordFinal)[5];
  EXPECT_EQ(std::vector<std::uint8_t>(again.bytes.begin() + 2, again.bytes.begin() + 7),
            (std::vector<std::uint8_t>{24, 15, 1, 7, 0}));

  const MenuItem& flag = MenuTableItems(MenuTable::kList)[1];
  EXPECT_EQ(flag.bytes[24], 1);
  EXPECT_EQ(flag.bytes[20], static_cast<std::uint8_t>(MenuAction::kFlag));
}

TEST(MenuItemRecord, ALabelLengthOverTenAndAForeignHandlerAreHarmless) {
  MenuItem item;
  // A length of 200 reaches far beyond the label field; Label must stop after ten characters,
  // before the neighbour byte at offset 18.
  item.bytes[7] = 200;
  for (std::size_t i = 8; i < 18; ++i) item.bytes[i] = 'X';
  EXPECT_EQ(item.Label(), "XXXXXXXXXX");
  // With the other two bytes still zero, the field reads as 0x00120034, well above the highest
  // action number, 10.
  item.bytes[20] = 0x34;
  item.bytes[22] = 0x12;  // a far pointer of whatever program wrote the record
  EXPECT_EQ(item.Handler(), MenuAction::kNone);
}

}  // namespace
}  // namespace kelvane
