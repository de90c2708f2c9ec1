// The lister's parts of the door's main sequence.
//
// WireLister fills the session's stages (door/session/door_session.h):
//   start    the idle hook shows the tips, the chat hook runs the sysop's
//            chat program (chatter.h); the search filters are cleared and
//            the tips switched on; the listing pools are allocated; the tag
//            list is read from TAGLIST.RA; the caller's current area is made
//            the current AreaRecord;
//   LIST     the current area loaded without filters, the frame drawn, and the
//            file list with its menu;
//   closing  the listing window cleared, the logo with language text 13,
//            TAGLIST.RA written for the BBS (a failure to write it keeps
//            the normal end's code and gets an error line of the exit
//            routine, door_exit.h), the pools freed;
// and binds the lister's menu actions: MORE, FLAG, VIEW (its key loop; the
// viewer binds what Enter does), BACK, TAGLiST, "?", QUIT and END!, NEXT! and
// AGAIN. AREA and GROUP are bound by the area selection.
#pragma once

#include "door/session/door_session.h"

namespace kelvane {

void WireLister(DoorSession& door);

// The stages, for tests and for the other subsystems' tests.
void ListerStart(DoorSession& door);
void ListMode(DoorSession& door);
void ListerClosing(DoorSession& door);
void BindListerActions(DoorSession& door);

}  // namespace kelvane
