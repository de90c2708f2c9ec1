// The scan of every area that a search makes, over a board from arbitrary
// bytes: FILES.RA and, for some area numbers, a header file, a description
// file or both, under arbitrary filters and a caller's security. The scan
// stops at each area that leaves lines, one the caller may see, and always
// comes to its end: every record read at most once, a board in memory never
// failing a read, a missing header file only where the description file is
// there. The input (FuzzInput): a byte of flags (1 keyword filter, 2 date
// filter), the security word, the keyword as a part, the search date (32
// bits), FILES.RA as a part, then for each of up to 8 areas its number
// (16 bits), a byte saying which of its files are there (1 header, 2
// description) and those files as parts.
#include <memory>
#include <string>
#include <vector>

#include "door/filebase/area_listing.h"
#include "door/filebase/file_base_paths.h"
#include "door/search/area_scan.h"
#include "platform/file_source.h"
#include "testsupport/fuzz_files.h"

using testsupport::Require;

namespace {

constexpr std::size_t kMaxAreas = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::unique_ptr<kelvane::AreaListing> listing = kelvane::AreaListing::Allocate();
  testsupport::FuzzInput input(data, size);
  const std::uint8_t flags = input.Byte();
  kelvane::AreaScanRequest request;
  request.security_level = input.Word();
  request.filters.SearchKeyword = kelvane::MakeSearchKeyword(input.Part());
  request.filters.SearchDate = static_cast<std::int32_t>(input.Long());
  request.keyword_filter = (flags & 1) != 0;
  request.date_filter = (flags & 2) != 0;

  kelvane::FileBaseContext context;
  context.SystemDir = "C:\\RA\\";
  context.FileBaseDir = "C:\\RA\\FILEBASE\\";
  const std::string files_ra = input.Part();
  // Each file a part of its own, kept for as long as the board reads it.
  std::vector<std::string> held;
  held.reserve(2 * kMaxAreas);
  platform::MemoryFiles board;
  board.Add(kelvane::FilesRaPath(context.SystemDir), files_ra);
  for (std::size_t area = 0; area < kMaxAreas && !input.AtEnd(); ++area) {
    const std::uint16_t number = input.Word();
    const std::uint8_t present = input.Byte();
    const std::string& header = held.emplace_back(input.Part());
    const std::string& text = held.emplace_back(input.Part());
    if ((present & 1) != 0) board.Add(kelvane::HeaderPath(context.FileBaseDir, number), header);
    if ((present & 2) != 0) board.Add(kelvane::TextPath(context.FileBaseDir, number), text);
  }
  context.files = &board;
  const auto there = [&board](const std::string& dos_path) {
    platform::DosFile file;
    return board.OpenForReading(dos_path, file) == platform::DosError::kNone;
  };

  kelvane::AreaScan scan;
  Require(scan.Open(context.SystemDir, board) == platform::DosError::kNone);
  const std::size_t records = files_ra.size() / kelvane::AreaRecord::kSize;
  std::size_t read = 0;
  std::size_t loaded = 0;
  const kelvane::AreaScanHooks hooks{[&read] { ++read; }, [&loaded] { ++loaded; }};
  kelvane::AreaRecord current;
  for (std::size_t stops = 0;; ++stops) {
    Require(stops <= records);
    const kelvane::AreaScanResult result = scan.NextAreaWithHits(request, context, current, *listing, hooks);
    Require(result.outcome != kelvane::AreaScanOutcome::kFailed);
    Require(read <= records && loaded <= read);
    if (result.outcome == kelvane::AreaScanOutcome::kEnd) {
      Require(read == records);
      break;
    }
    Require(current.ListSecurity() <= request.security_level);
    Require(context.CurrentArea == current.AreaNumber());
    if (result.outcome == kelvane::AreaScanOutcome::kHeaderFileMissing) {
      Require(there(kelvane::TextPath(context.FileBaseDir, context.CurrentArea)));
      Require(!there(kelvane::HeaderPath(context.FileBaseDir, context.CurrentArea)));
      break;
    }
    Require(listing->LineCount() > 0);
  }
  Require(scan.Close().error == platform::DosError::kNone);
  return 0;
}
