// The lightbar menu engine: every list screen of the door is a run of
// RunMenu over a table of items (menu_item.h) on row LightbarY.
//
// RunMenu reads keys until a handler sets LeaveFlag. Left and Right walk
// the items (the tables wrap at both ends), Enter runs the selected item, a
// hot key selects its item and runs it. FLAG and VIEW are interactive: their
// handlers read keys themselves and return the first key the menu acts on
// (Left, Right, another item's hot key) in MenuKey, and the menu goes on
// with it; Enter, Up, Down, Esc and Space come back to the same handler.
//
// Looks: an unselected item is " " + label + " " in the inactive lightbar
// colours; the selected one is a right half block, the label in the active
// colours and a left half block, so the bar looks rounded at both ends.
//
// The menu state file "-.-". RestoreMenuState replaces the menu items and
// the selected item with the records of a "-.-" file in the current
// directory, if there is one, and deletes it. Nothing in the door writes
// it; it holds the Handler references of whatever program wrote it, which
// mean nothing here and are never used. A restored item is bound instead to
// the action of the item of the door's own seven tables that has the same
// hot key and label (MORE to DrawPage, AGAIN to NextCommand, ...), and is
// interactive exactly when that action is FLAG or VIEW. A running menu takes
// the restored items only when they make a menu that works: every item of
// the menu bound to an action, its Right and Left links and the selection
// inside the menu, and an item that ends the menu (QUIT, NEXT!, END!, AGAIN)
// within reach of the selection. Otherwise the file (zeros, noise, another
// program's menu, a file cut short) is read and deleted, and the menu goes
// on with its own table as if there had been none. Only a failing read ends
// the door (100, the file named by its full host path).
#pragma once

#include <cstdint>
#include <span>

#include "door/lister/menu_item.h"
#include "door/session/door_session.h"

namespace kelvane {

// Copies a table into MenuItems slots 1 to n; returns n.
std::uint8_t LoadMenuTable(DoorSession& door, MenuTable table);

// Runs the menu of MenuItems slots 1 to `count` with item `first` selected
// until a handler sets LeaveFlag.
void RunMenu(DoorSession& door, std::uint8_t count, std::uint8_t first);

// The next key for the running menu and the key loops of its FLAG and VIEW
// items, upper-cased. The caller's PgDn and PgUp give the hot keys of the
// menu's MORE and BACK items, where it has them (the list and the search
// menus); anywhere else they are dropped.
std::uint8_t ReadMenuKey(DoorSession& door);

// Draws item n of the active menu, selected or not.
void DrawMenuItem(DoorSession& door, std::uint8_t n, bool selected);
// Draws items 1 to MenuItemCount unselected (after a full-screen program
// or viewer has used the screen).
void DrawMenuItems(DoorSession& door);

// The LIST mode, and the tail of the AREA and GROUP start modes: the status
// figures and the first page of the loaded area, then the list menu until
// an item ends it.
void ListCommand(DoorSession& door);

// QUIT and END!: the run of the menu ends.
void QuitCommand(DoorSession& door);
// NEXT! and AGAIN: the run of the menu ends and the search goes on.
void NextCommand(DoorSession& door);

// Reloads the menu items and the selected item from "-.-" in the current
// directory and deletes the file; nothing when it cannot be opened, and no
// change when its items do not make a working menu or the file is shorter
// than its 251 bytes. A read that fails ends the door with the DOS error
// number.
void RestoreMenuState(DoorSession& door);
// The same from the bytes read of the file (at most its first 251).
void RestoreMenuStateFrom(DoorSession& door, std::span<const std::uint8_t> bytes);

// The action a restored item is bound to: that of the item of the seven
// tables with the same hot key and label; kNone when there is none.
MenuAction RestoredItemAction(const MenuItem& item);

}  // namespace kelvane
