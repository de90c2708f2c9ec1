/*
 * Turns constant rows into 25-byte menu records and hands them out table by table. On its first
 * call MenuTableItems sends the rows through MakeTable to MakeMenuItem, which writes the fields at
 * their fixed offsets and leaves Handler and Interactive to SetHandler, so that those two agree.
 * Label and Handler read the bytes back and bound what they find, since a record may also come
 * from outside these tables.
 */
#include "door/lister/menu_item.h"

#include <algorithm>

#include "base/little_endian.h"

namespace kelvane {
namespace {

constexpr std::array<std::uint8_t, MenuItem::kUnreadWidth> kUnreadBytes = {24, 15, 1, 7, 0};
constexpr std::array<std::uint8_t, MenuItem::kUnreadWidth> kNextUnreadBytes = {24, 0, 0, 0, 0};

// The two numbers before the action are 1-based item positions and close the menu into a ring:
// QUIT, item 9, has 1 on its right, and MORE has 9 on its left. Adding or moving a row means
// renumbering the links around it.
constexpr std::array<MenuItemSpec, 9> kListMenu = {{
    {'M', "MORE", 4, 2, 9, MenuAction::kMore},
    {'F', "FLAG", 11, 3, 1, MenuAction::kFlag},
    {'V', "VIEW", 18, 4, 2, MenuAction::kView},
    {'B', "BACK", 25, 5, 3, MenuAction::kBack},
    {'T', "TAGLiST", 32, 6, 4, MenuAction::kTagList},
    {'A', "AREA", 42, 7, 5, MenuAction::kArea},
    {'G', "GROUP", 49, 8, 6, MenuAction::kGroup},
    {'?', "?", 68, 9, 7, MenuAction::kHelp},
    {'Q', "QUIT", 72, 1, 8, MenuAction::kQuit},
}};

// The search menus: no AREA and GROUP; item 6 moves the search on, item 8
// ends it.
constexpr std::array<MenuItemSpec, 8> kSearchBrowseMenu = {{
    {'M', "MORE", 4, 2, 8, MenuAction::kMore},
    {'F', "FLAG", 11, 3, 1, MenuAction::kFlag},
    {'V', "VIEW", 18, 4, 2, MenuAction::kView},
    {'B', "BACK", 25, 5, 3, MenuAction::kBack},
    {'T', "TAGLiST", 32, 6, 4, MenuAction::kTagList},
    {'N', "NEXT!", 42, 7, 5, MenuAction::kNext},
    {'?', "?", 68, 8, 6, MenuAction::kHelp},
    {'E', "END!", 72, 1, 7, MenuAction::kQuit},
}};

constexpr std::array<MenuItemSpec, 8> kSearchFinalMenu = {{
    {'M', "MORE", 4, 2, 8, MenuAction::kMore},
    {'F', "FLAG", 11, 3, 1, MenuAction::kFlag},
    {'V', "VIEW", 18, 4, 2, MenuAction::kView},
    {'B', "BACK", 25, 5, 3, MenuAction::kBack},
    {'T', "TAGLiST", 32, 6, 4, MenuAction::kTagList},
    {'A', "AGAIN", 42, 7, 5, MenuAction::kNext},
    {'?', "?", 68, 8, 6, MenuAction::kHelp},
    {'Q', "QUIT", 72, 1, 7, MenuAction::kQuit},
}};

template <std::size_t N>
std::array<MenuItem, N> MakeTable(const std::array<MenuItemSpec, N>& rows) {
  std::array<MenuItem, N> items{};
  std::transform(rows.begin(), rows.end(), items.begin(), MakeMenuItem);
  return items;
}

}  // namespace

std::string_view MenuItem::Label() const {
  // A stored length over ten is cut to the capacity, so the view ends before RightItem. It points
  // into the record and must not outlive it.
  return PascalView(bytes, kLabelOffset, kLabelCapacity);
}

MenuAction MenuItem::Handler() const {
  const std::uint32_t number = LoadLe32(bytes, kHandlerOffset);
  // Compared at full width before the cast: 265 would otherwise narrow to 9 and pass for kQuit.
  return number < kMenuActionCount ? static_cast<MenuAction>(number) : MenuAction::kNone;
}

void MenuItem::SetHandler(MenuAction action) {
  StoreLe32(bytes, kHandlerOffset, static_cast<std::uint32_t>(action));
  bytes[kInteractiveOffset] = IsInteractiveAction(action) ? 1 : 0;
}

MenuItem MakeMenuItem(const MenuItemSpec& row) {
  MenuItem item;
  item.bytes[MenuItem::kHotKeyOffset] = static_cast<std::uint8_t>(row.hot_key);
  item.bytes[MenuItem::kColumnOffset] = row.column;
  // Chosen by label, not by action: AGAIN also runs kNext but keeps the common bytes.
  const auto& unread = row.label == "NEXT!" ? kNextUnreadBytes : kUnreadBytes;
  std::copy(unread.begin(), unread.end(), item.bytes.begin() + MenuItem::kUnreadOffset);
  StorePascalString(item.bytes, MenuItem::kLabelOffset, MenuItem::kLabelCapacity, row.label);
  item.bytes[MenuItem::kRightItemOffset] = row.right_item;
  item.bytes[MenuItem::kLeftItemOffset] = row.left_item;
  item.SetHandler(row.action);
  return item;
}

std::span<const MenuItem> MenuTableItems(MenuTable table) {
  // The three searches use identical copies of the browse and final tables.
  static const std::array<MenuItem, 9> list = MakeTable(kListMenu);
  // Index 0 is keyword, 1 new files and 2 combi, here and in final_menus. Being static, the arrays
  // outlive the call, as the returned spans require.
  static const std::array<std::array<MenuItem, 8>, 3> browse = {
      MakeTable(kSearchBrowseMenu), MakeTable(kSearchBrowseMenu), MakeTable(kSearchBrowseMenu)};
  static const std::array<std::array<MenuItem, 8>, 3> final_menus = {
      MakeTable(kSearchFinalMenu), MakeTable(kSearchFinalMenu), MakeTable(kSearchFinalMenu)};
  switch (table) {
    case MenuTable::kList:
      return list;
    case MenuTable::kKeywordBrowse:
      return browse[0];
    case MenuTable::kKeywordFinal:
      return final_menus[0];
    case MenuTable::kNewFilesBrowse:
      return browse[1];
    case MenuTable::kNewFilesFinal:
      return final_menus[1];
    case MenuTable::kCombiBrowse:
      return browse[2];
    case MenuTable::kCombiFinal:
      return final_menus[2];
  }
  // Reached only by a value that is no enumerator.
  return list;
}

}  // namespace kelvane
