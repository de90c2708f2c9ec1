/*
 * Walks FILES.RA with one RecordReader whose position lasts between calls, so Open comes first and
 * each further NextAreaWithHits resumes after the area the last one returned.
 */
#include "door/search/area_scan.h"

namespace kelvane {

platform::DosError AreaScan::Open(std::string_view system_dir, const platform::FileSource& files) {
  return reader_.Open(files, FilesRaPath(system_dir));
}

AreaScanResult AreaScan::NextAreaWithHits(const AreaScanRequest& request, FileBaseContext& context, AreaRecord& current,
                                          AreaListing& listing, const AreaScanHooks& hooks) {
  for (;;) {
    const RecordReader::Step step = reader_.Next(current.bytes);
    // The empty braces give the default outcome, kEnd.
    if (step == RecordReader::Step::kEnd) return {};
    if (step == RecordReader::Step::kFailed) {
      return {.outcome = AreaScanOutcome::kFailed, .failure = reader_.failure(), .fatal_message = {}};
    }
    if (hooks.record_read) hooks.record_read();
    // The test comes after record_read, so passed-over areas still count as progress. An equal
    // level is enough: at security_level 50, ListSecurity 50 is loaded and 51 is not.
    if (current.ListSecurity() > request.security_level) continue;

    // LoadArea gets the area number only through the context, so this must precede it.
    context.CurrentArea = current.AreaNumber();
    const AreaLoadResult load =
        LoadArea(context, request.filters, request.keyword_filter, request.date_filter, listing);
    if (load.outcome == AreaLoadOutcome::kHeaderFileMissing) {
      return {
          .outcome = AreaScanOutcome::kHeaderFileMissing, .failure = load.failure, .fatal_message = load.fatal_message};
    }
    if (load.outcome == AreaLoadOutcome::kFailed) {
      return {.outcome = AreaScanOutcome::kFailed, .failure = load.failure, .fatal_message = {}};
    }
    if (hooks.area_loaded) hooks.area_loaded();
    if (listing.LineCount() > 0) return {.outcome = AreaScanOutcome::kHits, .failure = {}, .fatal_message = {}};
  }
}

}  // namespace kelvane
