// The lightbar menu item and the program's seven item tables.
//
// A MenuItem is held as the 25 bytes of its record, the layout in which the
// tables are kept and in which the menu state file "-.-" holds them:
//
//   offset  width  field
//      0      1    HotKey       the item's key: an upper-case letter or "?"
//      1      1    Column       screen column of the item's first cell
//      2      5    (not read)   24, 15, 1, 7, 0 in the tables (24, 0, 0, 0, 0
//                               for NEXT!); row and colours come from the
//                               configuration instead
//      7     11    Label        length byte and up to 10 characters, zeros after
//     18      1    RightItem    the item Right selects
//     19      1    LeftItem     the item Left selects
//     20      4    Handler      the MenuAction the item runs, little-endian
//     24      1    Interactive  1 for items whose handler reads keys itself
//
// In the program's own tables the Handler field holds a MenuAction number.
// A record read from "-.-" never keeps its Handler bytes: the menu engine
// binds a restored item to an action of its own tables (menu_engine.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelvane {

// The operations menu items run. NEXT! and AGAIN both run kNext; END! and
// QUIT both run kQuit.
enum class MenuAction : std::uint8_t {
  kNone = 0,
  kMore = 1,     // DrawPage: the next page
  kFlag = 2,     // FlagCommand (interactive)
  kView = 3,     // ViewCommand (interactive)
  kBack = 4,     // PageBack: the page before
  kTagList = 5,  // TagListCommand
  kArea = 6,     // AreaCommand
  kGroup = 7,    // GroupCommand
  kHelp = 8,     // HelpCommand
  kQuit = 9,     // QuitCommand
  kNext = 10,    // NextCommand
};
inline constexpr std::size_t kMenuActionCount = 11;

// FLAG and VIEW read keys themselves.
constexpr bool IsInteractiveAction(MenuAction action) {
  return action == MenuAction::kFlag || action == MenuAction::kView;
}

struct MenuItem {
  static constexpr std::size_t kSize = 25;
  static constexpr std::size_t kHotKeyOffset = 0;
  static constexpr std::size_t kColumnOffset = 1;
  static constexpr std::size_t kUnreadOffset = 2;
  static constexpr std::size_t kUnreadWidth = 5;
  static constexpr std::size_t kLabelOffset = 7;
  static constexpr std::size_t kLabelCapacity = 10;
  static constexpr std::size_t kRightItemOffset = 18;
  static constexpr std::size_t kLeftItemOffset = 19;
  static constexpr std::size_t kHandlerOffset = 20;
  static constexpr std::size_t kInteractiveOffset = 24;

  std::array<std::uint8_t, kSize> bytes{};

  std::uint8_t HotKey() const { return bytes[kHotKeyOffset]; }
  std::uint8_t Column() const { return bytes[kColumnOffset]; }
  std::string_view Label() const;
  std::uint8_t RightItem() const { return bytes[kRightItemOffset]; }
  std::uint8_t LeftItem() const { return bytes[kLeftItemOffset]; }
  // The action of the Handler field; kNone for a number that names none.
  MenuAction Handler() const;
  bool Interactive() const { return bytes[kInteractiveOffset] != 0; }

  // Sets the Handler field and, from the action, the Interactive byte.
  void SetHandler(MenuAction action);
};

static_assert(sizeof(MenuItem) == MenuItem::kSize && alignof(MenuItem) == 1);
static_assert(MenuItem::kLabelOffset + 1 + MenuItem::kLabelCapacity == MenuItem::kRightItemOffset);
static_assert(MenuItem::kInteractiveOffset + 1 == MenuItem::kSize);

// The fields of one item of a table, as the tables are written down.
struct MenuItemSpec {
  char hot_key;
  std::string_view label;
  std::uint8_t column;
  std::uint8_t right_item;
  std::uint8_t left_item;
  MenuAction action;
};

// The record of an item: the unread bytes 24, 15, 1, 7, 0 (24, 0, 0, 0, 0
// for the NEXT! items), Interactive from the action.
MenuItem MakeMenuItem(const MenuItemSpec& row);

// The seven tables: the list menu, and for each of the three searches a
// browse menu (used during the area scan) and a final menu.
enum class MenuTable : std::uint8_t {
  kList,
  kKeywordBrowse,
  kKeywordFinal,
  kNewFilesBrowse,
  kNewFilesFinal,
  kCombiBrowse,
  kCombiFinal,
};
inline constexpr std::size_t kMenuTableCount = 7;

// The items of a table, in order (9 for the list menu, 8 for the others).
std::span<const MenuItem> MenuTableItems(MenuTable table);

}  // namespace kelvane
