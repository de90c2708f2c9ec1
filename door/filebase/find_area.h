// Making the caller's current area the current AreaRecord.
#pragma once

#include <string_view>

#include "door/filebase/file_base_paths.h"
#include "door/filebase/file_base_records.h"
#include "platform/dos_error.h"

namespace kelvane {

// The message the door ends with when FILES.RA cannot be opened (FindArea
// and the search scan).
inline constexpr std::string_view kFilesRaOpenFailedMessage = "Unable to open FILES.RA";

enum class FindAreaOutcome : std::uint8_t {
  kDone,       // `current` holds the wanted area, or the last record when none matched
  kNotOpened,  // FILES.RA could not be opened (`failure` says why): FatalError(kFilesRaOpenFailedMessage)
  kFailed,     // a read failed: end with `failure`
};

struct FindAreaResult {
  FindAreaOutcome outcome = FindAreaOutcome::kDone;
  platform::FileFailure failure{};
};

// Brings `current` in line with context.CurrentArea. FILES.RA is opened in
// any case, but records are read only while the record in `current` does
// not carry the wanted number: a second call for the same area reads
// nothing. With RaVersion 0 each record read is numbered by its position.
// When no record matches, `current` is left holding the file's last record
// (its name is then shown while the listing comes from the wanted number's
// files); an empty FILES.RA leaves `current` as it was.
FindAreaResult FindArea(const FileBaseContext& context, AreaRecord& current);

}  // namespace kelvane
