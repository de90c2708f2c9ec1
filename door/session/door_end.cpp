#include "door/session/door_end.h"

#include <optional>
#include <string>

#include "base/text_helpers.h"
#include "platform/dos_path.h"

namespace kelvane {

void EndDoor(int code, std::string_view log_detail) {
  throw DoorEnd{code, {}, std::string(log_detail)};
}

void FatalError(std::string_view text, std::string_view log_detail) {
  throw DoorEnd{kExitFatalError, CutString(text), std::string(log_detail)};
}

void EndOnFileError(const platform::FileFailure& failure) {
  // A DOS path names its drive; the log says where that is on the host.
  std::string detail;
  if (const std::optional<std::string> host = platform::HostFormOf(failure.path);
      host && *host != platform::ShownPath(failure.path)) {
    detail = *host;
  }
  throw DoorEnd{platform::ExitCodeOf(failure.error), CutString(platform::DescribeFailure(failure)), detail};
}

}  // namespace kelvane
