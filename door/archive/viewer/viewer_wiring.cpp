#include "door/archive/viewer/viewer_wiring.h"

#include <cstdlib>
#include <utility>

#include "base/text_helpers.h"
#include "door/archive/viewer/extract_entry.h"
#include "door/archive/viewer/extraction_dir.h"
#include "door/archive/viewer/screen_file.h"
#include "door/archive/viewer/view_action.h"
#include "door/archive/viewer/viewer_state.h"
#include "door/lister/lister_state.h"
#include "door/session/door_exit.h"
#include "platform/dos_file.h"

namespace kelvane {
namespace {

constexpr std::int32_t kMaxLimitMb = 4096;
constexpr std::int32_t kMaxSeconds = 3600;

// The number an environment variable holds when it is within 1 and `most`.
std::optional<std::int32_t> EnvironmentNumber(const char* name, std::int32_t most) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  const std::int32_t number = StrToInt(value);
  // An out-of-range value is dropped, not clamped: 5000 for the megabyte limit leaves the default
  // in place.
  if (number < 1 || number > most) return std::nullopt;
  return number;
}

// EXTRACT.LST and the screen files 1.KVL to 16.KVL in the session directory.
// Most of them are not there; what cannot be removed now is tried again at
// the next start and the next end.
void RemoveSessionViewerFiles(DoorSession& door) {
  platform::IgnoreDosError(platform::DeleteDosFile(ListFilePath(door)));
  for (std::uint16_t depth = 1; depth <= kMaxViewerDepth; ++depth) {
    platform::IgnoreDosError(platform::DeleteDosFile(ScreenFilePath(door, depth)));
  }
}

}  // namespace

ExtractionSettings ExtractionSettingsFromEnvironment() {
  ExtractionSettings settings;
  if (const auto mb = EnvironmentNumber("KELVANE_EXTRACT_LIMIT_MB", kMaxLimitMb)) {
    // Widened before the shift, because the largest value, 4096 MB, is 2^32 bytes and would not
    // fit in 32 bits.
    settings.file_size_limit = static_cast<std::uint64_t>(*mb) << 20;
  }
  if (const auto seconds = EnvironmentNumber("KELVANE_EXTRACT_SECONDS", kMaxSeconds)) {
    settings.time_limit_s = static_cast<std::uint32_t>(*seconds);
  }
  return settings;
}

void RemoveViewerFiles(DoorSession& door) {
  if (!Viewer(door).Extracted) return;
  RemoveSessionViewerFiles(door);
  RemoveNodeExtractionDir(door);
}

void RemoveLeftViewerFiles(DoorSession& door) {
  RemoveSessionViewerFiles(door);
  RemoveLeftExtractionDirs(door);
}

void WireViewer(DoorSession& door) {
  Viewer(door).extraction = ExtractionSettingsFromEnvironment();
  Lister(door).ViewAction = ViewSpotFile;
  // First of the start: the session directory's case is known by then
  // (EXITINFO.BBS has been read), and nothing of the viewer's runs yet.
  DoorStep start = std::move(door.stages.start);
  door.stages.start = [start = std::move(start)](DoorSession& d) {
    RemoveLeftViewerFiles(d);
    if (start) start(d);
  };
  AddExitStep(door, RemoveViewerFiles);
}

}  // namespace kelvane
