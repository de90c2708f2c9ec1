// Ending the door from anywhere.
//
// The door ends from deep inside: the carrier lost during a send, the time
// limit at a key wait, a file error, FatalError. Each of these calls EndDoor
// (or one of its forms), which unwinds to the top of RunDoor; RunDoor then
// runs the exit routine once with the code and returns it. Code between
// here and there must let the unwinding pass: never catch (...) without
// rethrowing, and keep state in objects that clean up after themselves.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_error.h"

namespace kelvane {

// Exit codes of the door.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitCarrierLost = 101;
inline constexpr int kExitBadCommandLine = 102;
inline constexpr int kExitNoExitInfo = 103;
inline constexpr int kExitTimeLimit = 104;
inline constexpr int kExitFatalError = 199;

// Ends the door with `code`.
[[noreturn]] void EndDoor(int code);

// Ends the door with code 199; the exit routine shows `text`.
[[noreturn]] void FatalError(std::string_view text);

// Ends the door with the DOS error number of an unexpected file failure.
[[noreturn]] void EndOnFileError(platform::DosError error);

// Does nothing for kNone, else EndOnFileError.
inline void CheckFileResult(platform::DosError error) {
  if (error != platform::DosError::kNone) EndOnFileError(error);
}

// The object EndDoor unwinds with. Only RunDoor (and test helpers that stand
// in for it) catch it.
struct DoorEnd {
  int code = 0;
  std::string error_text;  // for code 199
};

}  // namespace kelvane
