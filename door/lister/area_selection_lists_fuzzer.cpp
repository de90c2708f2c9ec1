// The records of FILES.RA and FGROUPS.RA from arbitrary bytes: finding the
// caller's area, and building the area list (with each listed area's size
// from its header file) and the group list under arbitrary listing rules.
// The input (FuzzInput): the RA version byte, the rules (security word, age
// long, group word), the caller's area word, then FILES.RA and a header
// file for area 1 as parts, and FGROUPS.RA as the rest.
#include <string>

#include "door/filebase/find_area.h"
#include "door/lister/area_selection_lists.h"
#include "platform/file_source.h"
#include "testsupport/fuzz_files.h"

using testsupport::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  testsupport::FuzzInput input(data, size);
  kelvane::FileBaseContext context;
  context.RaVersion = input.Byte() & 1;
  kelvane::ListingRules rules;
  rules.SecurityLevel = input.Word();
  rules.CallerAge = static_cast<std::int32_t>(input.Long());
  rules.FileGroup = input.Word();
  context.CurrentArea = input.Word();
  const std::string files_ra = input.Part();
  const std::string header = input.Part();
  const std::string fgroups_ra = input.Rest();
  context.SystemDir = "C:\\RA\\";
  context.FileBaseDir = "C:\\RA\\FILEBASE\\";
  platform::MemoryFiles board;
  board.Add(kelvane::FilesRaPath(context.SystemDir), files_ra);
  board.Add(kelvane::FGroupsRaPath(context.SystemDir), fgroups_ra);
  board.Add(kelvane::HeaderPath(context.FileBaseDir, 1), header);
  context.files = &board;

  kelvane::AreaRecord current;
  const kelvane::FindAreaResult found = kelvane::FindArea(context, current);
  Require(found.outcome == kelvane::FindAreaOutcome::kDone);
  Require(current.AreaName().size() <= kelvane::AreaRecord::kAreaNameCapacity);

  const kelvane::AreaListBuild areas = kelvane::BuildAreaList(context, rules);
  Require(!areas.failure.failed());
  Require(areas.areas.size() <= kelvane::kMaxListedAreas);
  Require(areas.first_selected >= 1 && (areas.areas.empty() || areas.first_selected <= areas.areas.size()));
  for (const kelvane::ListedArea& area : areas.areas) {
    Require(area.record.AreaName().size() <= kelvane::AreaRecord::kAreaNameCapacity);
    Require(area.record.FilePath().size() <= kelvane::AreaRecord::kFilePathCapacity);
  }
  const kelvane::GroupListBuild groups = kelvane::BuildGroupList(context.SystemDir, context.RaVersion, rules, board);
  Require(!groups.failure.failed());
  Require(groups.groups.size() <= kelvane::kMaxListedGroups);
  for (const kelvane::GroupRecord& group : groups.groups) {
    Require(group.GroupName().size() <= kelvane::GroupRecord::kGroupNameCapacity);
  }
  return 0;
}
