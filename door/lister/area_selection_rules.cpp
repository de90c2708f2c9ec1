/*
 * Works out a caller's age from a two-digit birth year and decides which groups and areas that
 * caller may see. The age reaches ListsArea as ListingRules.CallerAge, which the code using these
 * functions fills in. The list rules compare one record with the caller's values and keep no
 * state.
 */
#include "door/lister/area_selection_rules.h"

#include <ctime>

#include "base/text_helpers.h"

namespace kelvane {

namespace {

constexpr std::size_t kYearPosition = 6;  // characters 7 and 8, counted from 1
constexpr std::size_t kYearLength = 2;
constexpr std::size_t kShortestGroupName = 3;

}  // namespace

std::int32_t CallerAge(std::string_view birth_date, std::int32_t current_year) {
  std::int32_t yy = 0;
  // The length test comes first because substr throws when its start lies past the end of the
  // text.
  if (birth_date.size() > kYearPosition) yy = StrToInt(birth_date.substr(kYearPosition, kYearLength));
  // A sign in front of one digit ("-5") makes a number but no year.
  if (yy < 0 || yy > 99) yy = 0;
  const std::int32_t this_century = 2000 + yy;
  const std::int32_t birth_year = this_century <= current_year ? this_century : 1900 + yy;
  return current_year - birth_year;
}

std::int32_t SystemYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Given 1900, CallerAge returns 0 or less, so areas with a minimum age stay hidden.
  if (localtime_r(&now, &local) == nullptr) return 1900;
  return local.tm_year + 1900;
}

bool ListsGroup(const GroupRecord& group, const ListingRules& rules) {
  return group.GroupSecurity() <= rules.SecurityLevel && group.GroupName().size() >= kShortestGroupName;
}

bool ListsArea(const AreaRecord& area, const ListingRules& rules) {
  if (area.ListSecurity() > rules.SecurityLevel) return false;
  // Compared as signed numbers, so a negative age fails even a minimum of 0.
  if (static_cast<std::int32_t>(area.MinimumAge()) > rules.CallerAge) return false;
  if (area.AreaGroup() == rules.FileGroup) return true;
  for (std::size_t i = 0; i < AreaRecord::kAltGroupCount; ++i) {
    if (area.AltGroup(i) == rules.FileGroup) return true;
  }
  return false;
}

}  // namespace kelvane
