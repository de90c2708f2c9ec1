// The entries of the group list and the area list, read from FGROUPS.RA and
// FILES.RA.
//
// Each build reads its file once from front to back and keeps copies of the
// records the listing rules accept (area_selection_rules.h), numbered in
// both numbering modes (with RaVersion 0 each copy's number is its record's
// position). The area list also sums each accepted area's sizes from its
// header file (AreaSizeKb): one pass over every listed area's header file,
// nothing stored of the headers themselves. At most 100 groups and 1000
// areas are kept; reading stops once the list is full.
//
// Nothing here draws or ends the door: a file that cannot be opened or a
// read that fails is reported with its DOS error number, the operation and
// the file, for the caller to end the door with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "door/filebase/file_base_paths.h"
#include "door/filebase/file_base_records.h"
#include "door/lister/area_selection_rules.h"
#include "platform/dos_error.h"
#include "platform/file_source.h"

namespace kelvane {

inline constexpr std::size_t kMaxListedGroups = 100;
inline constexpr std::size_t kMaxListedAreas = 1000;

struct AreaSize {
  std::uint16_t kb = 0;
  platform::FileFailure failure{};
};

// The sum of FileSize div 1024 over the records of HeaderPath(area) in
// `files`, wrapping at 65536; 0 when the file cannot be opened. A
// part-record the file ends in counts for nothing; a read that fails is
// reported in `failure`.
AreaSize AreaSizeKb(std::string_view file_base_dir, std::uint16_t area,
                    const platform::FileSource& files = platform::HostFiles());

struct ListedArea {
  AreaRecord record;
  std::uint16_t size_kb = 0;
};

struct ListBuild {
  // Not failed: the list is ready (it may be empty). Otherwise a file could
  // not be opened or read, and the list is not to be shown.
  platform::FileFailure failure{};
  // The entry (1 to the number of entries) of the caller's current group or
  // area; 1 when it is not listed.
  std::size_t first_selected = 1;
};

struct GroupListBuild : ListBuild {
  std::vector<GroupRecord> groups;
};

struct AreaListBuild : ListBuild {
  std::vector<ListedArea> areas;
};

// The groups of FGROUPS.RA in `system_dir` (of `files`) the caller may
// see; the group numbered rules.FileGroup gives the first selection.
GroupListBuild BuildGroupList(std::string_view system_dir, std::uint8_t ra_version, const ListingRules& rules,
                              const platform::FileSource& files = platform::HostFiles());

// The areas of FILES.RA in context.SystemDir the caller may see, with their
// sizes; the area numbered context.CurrentArea gives the first selection.
AreaListBuild BuildAreaList(const FileBaseContext& context, const ListingRules& rules);

}  // namespace kelvane
