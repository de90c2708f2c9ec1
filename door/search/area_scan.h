// The scan of all file areas that a search makes.
//
// The scan reads FILES.RA from front to back, one area record at a time,
// into the current AreaRecord. An area whose ListSecurity is above the
// caller's SecurityLevel is passed over unread. Any other area is loaded
// with the search's filters under the number its record stores at offset 0,
// whatever RaVersion says (the scan numbers nothing by position, unlike
// FindArea), and the scan stops at the first area that leaves at least one
// line: the caller browses it, then the scan goes on from the next record.
// An area whose description file is missing leaves no lines and is passed
// over without a word; one whose header file is missing while its
// description file exists stops the scan with the loader's message, which
// the door ends with.
//
// The hooks let the search draw its progress bar: `record_read` after each
// record read, `area_loaded` after each area loaded.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "door/filebase/area_listing.h"
#include "door/filebase/area_loader.h"
#include "door/filebase/file_base_paths.h"
#include "door/filebase/file_base_records.h"
#include "door/filebase/record_reader.h"
#include "platform/dos_error.h"
#include "platform/file_source.h"

namespace kelvane {

// What a search asks of each area.
struct AreaScanRequest {
  SearchFilters filters;
  bool keyword_filter = false;
  bool date_filter = false;
  std::uint16_t security_level = 0;  // the caller's SecurityLevel
};

struct AreaScanHooks {
  std::function<void()> record_read;
  std::function<void()> area_loaded;
};

enum class AreaScanOutcome : std::uint8_t {
  kHits,               // `current` and the listing hold an area with hits; context.CurrentArea is its number
  kEnd,                // FILES.RA has no further record
  kHeaderFileMissing,  // FatalError(fatal_message)
  kFailed,             // a read failed: end with `failure`
};

struct AreaScanResult {
  AreaScanOutcome outcome = AreaScanOutcome::kEnd;
  platform::FileFailure failure{};
  std::string fatal_message;
};

class AreaScan {
 public:
  AreaScan() : reader_(AreaRecord::kSize) {}

  // Opens SystemDir + "FILES.RA" of `files`; an error when it cannot be
  // opened (the door then ends with "Unable to open FILES.RA").
  platform::DosError Open(std::string_view system_dir, const platform::FileSource& files = platform::HostFiles());

  // Reads on from the next record to the next area with hits.
  AreaScanResult NextAreaWithHits(const AreaScanRequest& request, FileBaseContext& context, AreaRecord& current,
                                  AreaListing& listing, const AreaScanHooks& hooks = {});

  // Closes FILES.RA; what failed, if anything.
  platform::FileFailure Close() { return reader_.Failure(reader_.Close(), platform::FileOperation::kClose); }

 private:
  RecordReader reader_;
};

}  // namespace kelvane
