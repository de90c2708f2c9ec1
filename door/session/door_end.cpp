/*
 * Throws the DoorEnd object that unwinds to RunDoor; the text travels inside it as a string of its
 * own.
 */
#include "door/session/door_end.h"

#include "door/session/text/text_helpers.h"

namespace kelvane {

void EndDoor(int code) {
  throw DoorEnd{code, {}};
}

void FatalError(std::string_view text) {
  throw DoorEnd{kExitFatalError, CutString(text)};
}

void EndOnFileError(const platform::FileFailure& failure) {
  throw DoorEnd{platform::ExitCodeOf(failure.error), CutString(platform::DescribeFailure(failure))};
}

}  // namespace kelvane
