// Who sees which file group and file area in the area and group lists.
//
//   groups  listed when GroupSecurity <= SecurityLevel and the GroupName has
//           at least 3 characters;
//   areas   listed when ListSecurity <= SecurityLevel, MinimumAge <=
//           CallerAge, and the caller's FileGroup is the area's AreaGroup or
//           one of its three AltGroups.
//
// The caller's age comes from the two-digit year in characters 7 and 8 of
// BirthDate and the year of the system date. A two-digit year is read as
// 20yy when that is not later than the current year, else as 19yy, so a
// caller born in 2015 is a child today, not a man of 111; for dates of the
// last century (born 1980, today 1996) this is the plain 19yy reading.
#pragma once

#include <cstdint>
#include <string_view>

#include "door/filebase/file_base_records.h"

namespace kelvane {

// What the listing rules need to know of the caller.
struct ListingRules {
  std::uint16_t SecurityLevel = 0;
  std::int32_t CallerAge = 0;
  std::uint16_t FileGroup = 0;
};

// The current year minus the year of birth. Characters 7 and 8 of
// `birth_date` (as many of them as the text holds) give the two-digit year;
// when they do not form a number from 0 to 99 the year counts as 0.
std::int32_t CallerAge(std::string_view birth_date, std::int32_t current_year);

// The year of the host's local date.
std::int32_t SystemYear();

bool ListsGroup(const GroupRecord& group, const ListingRules& rules);
bool ListsArea(const AreaRecord& area, const ListingRules& rules);

}  // namespace kelvane
