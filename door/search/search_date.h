// The date a new-files or combined search asks for, and the answer it offers.
//
// The caller types a date in the layout of their DateFormat (1 DD-MM-YY,
// 2 MM-DD-YY, 3 YY-MM-DD; any other code as 1). Its three fields are taken
// from fixed positions, two characters each, whatever stands between them:
// a field that is not a number counts as 0, so one-digit fields are misread
// (1-3-96 under code 1 gives day 0 and month 247, and no year).
//
// SearchDate is built on the scale of FileDateValue, (year - 1900) * 10000 +
// month * 100 + day, so that the date filter compares like with like across
// the century: a typed two-digit year yy is 20yy when that is not later
// than the current year, else 19yy (01-03-96 gives 960301, 01-03-24 gives
// 1240301 from 2024 on). A year field that reads above 99 (only a negative
// number does, through its low 8 bits) keeps its value as years after 1900.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvane {

// The 2 characters of `text` from the 1-based `position` (fewer, or none,
// when the text is shorter) as a signed decimal number with leading blanks
// and one sign allowed, 0 when they form no such number, then cut to its low
// 8 bits: "05" 5, "-9" 247, "1-" 0, "" 0.
std::int32_t DateFieldValue(std::string_view text, std::size_t position);

// Where the day, month and year fields of a typed date start, by DateFormat.
struct DateLayout {
  std::size_t day = 1;
  std::size_t month = 4;
  std::size_t year = 7;
};
DateLayout DateLayoutOf(std::uint8_t date_format);

// The years after 1900 that a typed year field stands for in `current_year`.
std::int32_t YearsSince1900(std::int32_t year_field, std::int32_t current_year);

// SearchDate for a typed date.
std::int32_t SearchDateOf(std::string_view typed, std::uint8_t date_format, std::int32_t current_year);

// The caller's last-call date as the date prompt offers it: unchanged, or,
// when `rearranged`, as characters 4-5, "-", 1-2, "-", 7-8 (the first two
// fields swapped, for boards whose dates are kept the other way round).
std::string OfferedDate(std::string_view last_call_date, bool rearranged);

// The year of the host's local date.
std::int32_t HostCurrentYear();

}  // namespace kelvane
