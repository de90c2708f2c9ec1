// The door's run: start-up and the main sequence.
//
// RunDoor runs the whole door on a prepared session (host services, command
// words and program paths set; stages filled by the subsystems) and returns
// the exit code, after the exit routine has run exactly once:
//   1. no command-line word: the usage text after the closing screen, code 0;
//   2. the random numbers seeded from the time of day;
//   3. the configuration ProgramDir + ProgramName + ".CFG" (missing: 199);
//   4. the language file named by the configuration (missing: 199);
//   5. ReadSessionInfo (session_info.h);
//   6. the local screen cleared, CurrentArea from EXITINFO.BBS, the start
//      stage of the subsystems;
//   7. the run modes whose words are on the command line, in the fixed
//      order LIST, KEYWORD, NEWFILES, COMBI, GROUP, AREA;
//   8. the closing stage, then the exit routine with code 0.
#pragma once

#include <string_view>

#include "door/session/door_session.h"

namespace kelvane {

int RunDoor(DoorSession& door);

// Reads the configuration record (step 3).
void LoadConfiguration(DoorSession& door);
// Reads the language file `name` as given, relative to the current
// directory (step 4).
void LoadLanguage(DoorSession& door, std::string_view name);
// The usage text on the local screen (and the log when nobody watches).
void ShowUsage(DoorSession& door);

}  // namespace kelvane
