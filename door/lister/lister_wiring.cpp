#include "door/lister/lister_wiring.h"

#include "door/lister/chatter.h"
#include "door/lister/list_commands.h"
#include "door/lister/list_screen.h"
#include "door/lister/lister_state.h"
#include "door/lister/logo.h"
#include "door/lister/menu_engine.h"
#include "door/lister/message_line.h"
#include "door/session/door_end.h"
#include "door/session/door_exit.h"
#include "door/session/door_log.h"
#include "door/session/session_files.h"
#include "door/session/session_info.h"

namespace kelvane {
namespace {

constexpr int kTextGoodbye = 13;

// The tag list file as a failure names it: in the session directory, under
// its name there.
std::string TagListNamed(const DoorSession& door, const platform::ResolvedPath& file) {
  return door.paths.SessionDir + std::string(platform::DosFileName(file.host_path));
}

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
  door.hooks.allowance = RedrawTagFigures;
  state.Filters = SearchFilters{};
  state.TipsOn = true;
  ListingOf(door);
  door.hooks.tagged_files = [](DoorSession& session) { return Lister(session).Tags.size(); };
  const platform::ResolvedPath tag_file = SessionFilePath(door, kTagListFileName);
  const TagListLoadResult tags = LoadTagList(tag_file, TagListNamed(door, tag_file), state.Tags);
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
  if (ExitInfoTakenAway(door)) {
    // The BBS has gone on without the door: a tag list written now would
    // be handed to the next caller on the node.
    LogLine(door, "the tags were not written: " + door.exit_info_file.host_path +
                      " was taken away while the door ran (the BBS has gone on)");
  } else {
    const platform::ResolvedPath tag_file = SessionFilePath(door, kTagListFileName);
    const TagListSaveResult saved = SaveTagList(tag_file, TagListNamed(door, tag_file), Lister(door).Tags);
    // The normal end stays one: the BBS keeps the list it had, and the
    // exit routine's error line says why this one is not there.
    if (saved.outcome == TagListSaveOutcome::kFailed) {
      NoteWriteBackFailure(door, saved.failure.path, saved.failure.error, saved.host_errno);
    }
  }
  FreeListing(door);
}

void WireLister(DoorSession& door) {
  door.stages.start = ListerStart;
  door.stages.modes[static_cast<std::size_t>(RunMode::kList)] = ListMode;
  door.stages.closing = ListerClosing;
  BindListerActions(door);
}

}  // namespace kelvane
