/*
 * Plugs the lister into the door's main sequence and carries a session from start to closing.
 * WireLister has to run before RunDoor, which works through the stages. The start stage prepares
 * the state that list mode loads into and draws from. TAGLIST.RA is written only in the closing
 * stage, so a lost carrier leaves the old file untouched.
 */
#include "door/lister/lister_wiring.h"

#include "door/lister/chatter.h"
#include "door/lister/list_commands.h"
#include "door/lister/list_screen.h"
#include "door/lister/lister_state.h"
#include "door/lister/logo.h"
#include "door/lister/menu_engine.h"
#include "door/lister/message_line.h"
#include "door/session/door_end.h"

namespace kelvane {
namespace {

constexpr int kTextGoodbye = 13;

}  // namespace

void BindListerActions(DoorSession& door) {
  // DrawPage can serve as MORE directly because TopLine already holds the line the next page
  // starts with.
  BindMenuAction(door, MenuAction::kMore, DrawPage);
  BindMenuAction(door, MenuAction::kFlag, FlagCommand);
  BindMenuAction(door, MenuAction::kView, ViewCommand);
  BindMenuAction(door, MenuAction::kBack, PageBack);
  BindMenuAction(door, MenuAction::kTagList, TagListCommand);
  BindMenuAction(door, MenuAction::kHelp, HelpCommand);
  BindMenuAction(door, MenuAction::kQuit, QuitCommand);
  BindMenuAction(door, MenuAction::kNext, NextCommand);
}

void ListerStart(DoorSession& door) {
  ListerState& state = Lister(door);
  door.hooks.idle = ShowTip;
  door.hooks.chat = RunChatter;
  // When the sysop raises the allowance from 2000 to 2100 kb, the caller's figure follows at once.
  door.hooks.allowance = RedrawTagFigures;
  state.Filters = SearchFilters{};
  state.TipsOn = true;
  ListingOf(door);
  const TagListLoadResult tags = LoadTagList(door.paths.SessionDir, state.Tags);
  // A missing file gives an empty list, and one cut short keeps its whole records; neither ends
  // the door.
  if (tags.outcome == TagListLoadOutcome::kFailed) EndOnFileError(tags.failure);
  FindArea(door);
}

void ListMode(DoorSession& door) {
  LoadArea(door, /*keyword_filter=*/false, /*date_filter=*/false);
  DrawFrame(door);
  ListCommand(door);
}

void ListerClosing(DoorSession& door) {
  ClearListWindow(door);
  ShowLogo(door, door.language.GetText(kTextGoodbye));
  const TagListSaveResult saved = SaveTagList(door.paths.SessionDir, Lister(door).Tags);
  // A file that cannot be created is not kFailed: the tags are lost silently and the pools are
  // still freed.
  if (saved.outcome == TagListSaveOutcome::kFailed) EndOnFileError(saved.failure);
  FreeListing(door);
}

void WireLister(DoorSession& door) {
  door.stages.start = ListerStart;
  door.stages.modes[static_cast<std::size_t>(RunMode::kList)] = ListMode;
  door.stages.closing = ListerClosing;
  BindListerActions(door);
}

}  // namespace kelvane
