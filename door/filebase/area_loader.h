// Loading one file area into the listing, with the search filters.
//
// LoadArea reads the headers of area CurrentArea into the header pool and
// turns every description line of every accepted file into one ListLine.
// The same pass applies the two search filters, so a search result is an
// ordinary listing with fewer files:
//   date filter     a file passes when FileDateValue >= SearchDate (signed);
//   keyword filter  a file passes when SearchKeyword occurs within one line
//                   of its description, compared in upper case (a to z
//                   only), LF bytes dropped, a line held in its first 255
//                   characters; an empty keyword occurs nowhere.
// A file that fails a filter leaves no lines, but its header still counts
// toward the 1000 headers an area is read for.
//
// The line pool's bound: the lines of a file are stored only if all of them
// fit. The first accepted file whose lines would not all fit in the 4000
// line slots ends the load: it and every file after it are left out, no
// line beyond the 4000th is ever stored, and no file is ever listed with
// part of its description. One description (at most 2048 bytes, so at most
// 2049 lines) always fits in the empty pool, so every area lists at least
// its first accepted file. HeaderCount then counts the headers up to and
// including the one whose lines did not fit.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "door/filebase/area_listing.h"
#include "door/filebase/file_base_paths.h"
#include "platform/dos_error.h"

namespace kelvane {

inline constexpr std::size_t kSearchKeywordMax = 30;

// The search filters' inputs (set by the searches, cleared at start).
struct SearchFilters {
  std::string SearchKeyword;  // upper case, at most 30 characters; empty: none
  std::int32_t SearchDate = 0;
};

// A typed keyword as SearchKeyword holds it: upper-cased, cut to 30.
std::string MakeSearchKeyword(std::string_view typed);

enum class AreaLoadOutcome : std::uint8_t {
  kLoaded,             // the listing is ready (it may be empty)
  kNoDescriptionFile,  // TXT\FDBn.TXT could not be opened: an empty listing, no message
  kHeaderFileMissing,  // the description file exists, the header file does not:
                       // FatalError(fatal_message)
  kFailed,             // a read or seek failed: end with `failure`
};

struct AreaLoadResult {
  AreaLoadOutcome outcome = AreaLoadOutcome::kLoaded;
  platform::FileFailure failure{};
  // For kHeaderFileMissing: "Unable to open the HEADER file" + " " + the
  // header path between double quotes; `failure` names the file and why.
  std::string fatal_message;
  // The line pool filled up: the load ended before the file that did not fit.
  bool stopped_at_line_limit = false;

  // True when the door goes on (an empty listing included).
  bool ok() const { return outcome == AreaLoadOutcome::kLoaded || outcome == AreaLoadOutcome::kNoDescriptionFile; }
};

// Fills the listing for context.CurrentArea; the keyword and date filters
// are applied when switched on. Draws nothing, moves no listing position and
// leaves PageTop marks alone. On return DescBuffer holds the description read
// last.
AreaLoadResult LoadArea(const FileBaseContext& context, const SearchFilters& filters, bool keyword_filter,
                        bool date_filter, AreaListing& listing);

// The same from the bytes of an area's header file and description file,
// each whole, as LoadArea reads them.
AreaLoadResult LoadAreaFromBytes(std::span<const std::uint8_t> header_file, std::span<const std::uint8_t> text_file,
                                 const SearchFilters& filters, bool keyword_filter, bool date_filter,
                                 AreaListing& listing);

}  // namespace kelvane
