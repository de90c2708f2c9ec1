#include "door/lister/menu_engine.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/text_helpers.h"
#include "door/lister/list_screen.h"
#include "door/lister/lister_state.h"
#include "door/session/door_end.h"
#include "door/session/key_input.h"
#include "door/session/terminal_output.h"
#include "platform/dos_file.h"

namespace kelvane {
namespace {

constexpr std::string_view kMenuStateFile = "-.-";
// Ten item records and the selected item.
constexpr std::size_t kMenuStateSize = kMenuSlotCount * MenuItem::kSize + 1;
constexpr std::size_t kMenuStateCurrentItemOffset = kMenuSlotCount * MenuItem::kSize;

constexpr char kRightHalfBlock = '\xDE';
constexpr char kLeftHalfBlock = '\xDD';
constexpr int kLastColumn = 80;

// The keys every menu reacts to, before the items' hot keys.
constexpr std::array<std::uint8_t, 6> kMenuKeys = {kKeyEsc, kKeyEnter, kKeyUp, kKeyDown, kKeyLeft, kKeyRight};

constexpr std::array<MenuTable, kMenuTableCount> kAllTables = {
    MenuTable::kList,          MenuTable::kKeywordBrowse, MenuTable::kKeywordFinal, MenuTable::kNewFilesBrowse,
    MenuTable::kNewFilesFinal, MenuTable::kCombiBrowse,   MenuTable::kCombiFinal,
};

bool InMenu(const ListerState& state, std::uint8_t n) {
  return n >= 1 && n <= state.MenuItemCount;
}

bool ActionBound(DoorSession& door, MenuAction action) {
  return static_cast<bool>(Lister(door).Actions[static_cast<std::size_t>(action)]);
}

// Step of the menu on a key: Left and Right move along the items; a hot key
// selects its item and runs it at once unless the item is interactive.
void SelectByKey(DoorSession& door) {
  ListerState& state = Lister(door);
  if (state.MenuKey == kKeyRight || state.MenuKey == kKeyLeft) {
    const MenuItem& item = state.Item(state.CurrentItem);
    const std::uint8_t next = state.MenuKey == kKeyRight ? item.RightItem() : item.LeftItem();
    if (InMenu(state, next)) state.CurrentItem = next;
    return;
  }
  for (std::uint8_t i = 1; i <= state.MenuItemCount; ++i) {
    const MenuItem& item = state.Item(i);
    if (item.HotKey() != state.MenuKey) continue;
    state.CurrentItem = i;
    if (!item.Interactive()) RunMenuAction(door, item.Handler());
  }
}

// The hot key of the running menu's item bound to `action`; 0 when none is.
std::uint8_t HotKeyOf(const ListerState& state, MenuAction action) {
  for (std::uint8_t i = 1; i <= state.MenuItemCount; ++i) {
    if (state.Item(i).Handler() == action) return state.Item(i).HotKey();
  }
  return 0;
}

bool EndsTheMenu(MenuAction action) {
  return action == MenuAction::kQuit || action == MenuAction::kNext;
}

// Whether restored items make a menu of `count` items the caller can use
// and leave: each bound to an action, Right and Left inside the menu, the
// selection inside it, and an item that ends the menu reachable from the
// selection with Right and Left.
bool MakesWorkingMenu(const std::array<MenuItem, kMenuSlotCount>& items, std::uint8_t count, std::uint8_t current) {
  const auto inside = [count](std::uint8_t n) { return n >= 1 && n <= count; };
  if (!inside(current)) return false;
  for (std::uint8_t n = 1; n <= count; ++n) {
    const MenuItem& item = items[n - 1];
    if (item.Handler() == MenuAction::kNone || !inside(item.RightItem()) || !inside(item.LeftItem())) return false;
  }
  std::array<bool, kMenuSlotCount + 1> seen{};
  std::array<std::uint8_t, kMenuSlotCount> pending{current};
  std::size_t pending_count = 1;
  seen[current] = true;
  while (pending_count > 0) {
    const MenuItem& item = items[pending[--pending_count] - 1];
    if (EndsTheMenu(item.Handler())) return true;
    for (const std::uint8_t next : {item.RightItem(), item.LeftItem()}) {
      if (!seen[next]) {
        seen[next] = true;
        pending[pending_count++] = next;
      }
    }
  }
  return false;
}

}  // namespace

std::uint8_t ReadMenuKey(DoorSession& door) {
  const ListerState& state = Lister(door);
  const CallerPageKeys page_keys(door, HotKeyOf(state, MenuAction::kMore), HotKeyOf(state, MenuAction::kBack));
  return static_cast<std::uint8_t>(UpCase(static_cast<char>(GetKey(door))));
}

std::uint8_t LoadMenuTable(DoorSession& door, MenuTable table) {
  ListerState& state = Lister(door);
  const std::span<const MenuItem> items = MenuTableItems(table);
  std::copy(items.begin(), items.end(), state.MenuItems.begin());
  return static_cast<std::uint8_t>(items.size());
}

void DrawMenuItem(DoorSession& door, std::uint8_t n, bool selected) {
  if (n < 1 || n > kMenuSlotCount) return;
  const ConfigRecord& config = door.config;
  const MenuItem& item = Lister(door).Item(n);
  const std::string label = BlankControlBytes(item.Label());
  // Only a restored item can lie off the row; it is not drawn.
  if (item.Column() < 1 || item.Column() + static_cast<int>(label.size()) + 1 > kLastColumn) return;
  const auto row = static_cast<std::uint8_t>(config.LightbarY.Get());
  if (!selected) {
    SetColor(door, config.LightbarInactiveFg, config.LightbarInactiveBg);
    WriteAt(door, item.Column(), row, " " + label + " ");
    return;
  }
  SetColor(door, config.LightbarActiveBg, 0);
  WriteAt(door, item.Column(), row, std::string(1, kRightHalfBlock));
  SetColor(door, config.LightbarActiveFg, config.LightbarActiveBg);
  WriteText(door, label);
  SetColor(door, config.LightbarActiveBg, 0);
  WriteText(door, std::string(1, kLeftHalfBlock));
}

void DrawMenuItems(DoorSession& door) {
  const ListerState& state = Lister(door);
  for (std::uint8_t n = 1; n <= state.MenuItemCount; ++n) DrawMenuItem(door, n, false);
}

void RunMenu(DoorSession& door, std::uint8_t count, std::uint8_t first) {
  ListerState& state = Lister(door);
  // No handler of an empty menu could ever end it.
  if (count == 0) return;
  state.MenuItemCount = std::min<std::uint8_t>(count, kMenuSlotCount);
  state.SpotCursor = 1;
  state.CurrentItem = InMenu(state, first) ? first : 1;

  state.ValidKeys.assign(kMenuKeys.begin(), kMenuKeys.end());
  for (std::uint8_t i = 1; i <= state.MenuItemCount; ++i) {
    DrawMenuItem(door, i, false);
    state.ValidKeys.push_back(static_cast<char>(state.Item(i).HotKey()));
  }

  for (;;) {
    state.LeaveFlag = false;
    if (!InMenu(state, state.CurrentItem)) state.CurrentItem = 1;  // a restored state may name any slot
    DrawMenuItem(door, state.CurrentItem, true);
    do {
      state.MenuKey = ReadMenuKey(door);
    } while (state.ValidKeys.find(static_cast<char>(state.MenuKey)) == std::string::npos);
    DrawMenuItem(door, state.CurrentItem, false);

    // An interactive handler comes back with the key that ended it, and the
    // menu acts on that key in turn, until it selects an item that is not
    // interactive.
    for (;;) {
      SelectByKey(door);
      if (!InMenu(state, state.CurrentItem)) state.CurrentItem = 1;
      const MenuItem& item = state.Item(state.CurrentItem);
      const MenuAction action = item.Handler();
      if (item.Interactive() && ActionBound(door, action)) {
        RunMenuAction(door, action);
        if (state.LeaveFlag) break;
        continue;
      }
      if (state.MenuKey == kKeyEnter) RunMenuAction(door, action);
      break;
    }
    if (state.LeaveFlag) return;
  }
}

void ListCommand(DoorSession& door) {
  ListerState& state = Lister(door);
  state.TopLine = 1;
  DrawStatus(door, StatusPart::kAll);
  DrawPage(door);
  do {
    const std::uint8_t count = LoadMenuTable(door, MenuTable::kList);
    RunMenu(door, count, 1);
  } while (!state.LeaveFlag);
}

void QuitCommand(DoorSession& door) {
  Lister(door).LeaveFlag = true;
}

void NextCommand(DoorSession& door) {
  ListerState& state = Lister(door);
  state.LeaveFlag = true;
  state.ContinueFlag = true;
}

MenuAction RestoredItemAction(const MenuItem& item) {
  for (const MenuTable table : kAllTables) {
    for (const MenuItem& known : MenuTableItems(table)) {
      if (known.HotKey() == item.HotKey() && known.Label() == item.Label()) return known.Handler();
    }
  }
  return MenuAction::kNone;
}

void RestoreMenuState(DoorSession& door) {
  platform::DosFile file;
  if (platform::DosFile::OpenForReading(door.paths.drives, kMenuStateFile, file) != platform::DosError::kNone) return;
  std::array<std::uint8_t, kMenuStateSize> bytes{};
  std::size_t count = 0;
  const platform::DosError read = file.Read(bytes, count);
  // Named as it is on the host: the door runs in a directory the sysop may
  // not know.
  std::error_code no_cwd;
  std::string shown = std::filesystem::absolute(file.host_path(), no_cwd).lexically_normal().string();
  if (no_cwd) shown = file.host_path();
  CheckFileResult(read, platform::FileOperation::kRead, shown);
  CheckFileResult(file, file.Close(), platform::FileOperation::kClose);
  CheckFileResult(platform::DeleteDosFile(door.paths.drives, kMenuStateFile), platform::FileOperation::kDelete, shown);
  RestoreMenuStateFrom(door, std::span(bytes).first(count));
}

void RestoreMenuStateFrom(DoorSession& door, std::span<const std::uint8_t> bytes) {
  // Cut short: damaged like any menu that does not work, and gone all the same.
  if (bytes.size() < kMenuStateSize) return;

  std::array<MenuItem, kMenuSlotCount> restored{};
  for (std::size_t i = 0; i < kMenuSlotCount; ++i) {
    MenuItem& item = restored[i];
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(i * MenuItem::kSize), MenuItem::kSize, item.bytes.begin());
    // The file's Handler and Interactive bytes are replaced, never used.
    item.SetHandler(RestoredItemAction(item));
  }
  const std::uint8_t current = bytes[kMenuStateCurrentItemOffset];
  ListerState& state = Lister(door);
  // Before any menu runs the next one loads its own table over whatever is
  // restored; a running menu must stay one the caller can use and leave.
  const auto running = static_cast<std::uint8_t>(std::min<std::size_t>(state.MenuItemCount, kMenuSlotCount));
  if (running > 0 && !MakesWorkingMenu(restored, running, current)) return;
  state.MenuItems = restored;
  state.CurrentItem = current >= 1 && current <= kMenuSlotCount ? current : 1;
}

}  // namespace kelvane
