/*
 * Turns a typed date into the number the date filter compares, and prepares the date the prompt
 * offers. SearchDateOf takes the field positions from DateLayoutOf, reads each with
 * DateFieldValue, places the year with YearsSince1900 and packs the three, a day or month out of
 * range included. The current year is an argument, so the conversion itself never reads the clock.
 */
#include "door/search/search_date.h"

#include <ctime>

#include "base/text_helpers.h"

namespace kelvane {
namespace {

constexpr std::size_t kFieldWidth = 2;
constexpr std::int32_t kHighestTwoDigitYear = 99;

// Up to `count` characters of `text` from the 1-based `position`.
std::string_view Characters(std::string_view text, std::size_t position, std::size_t count) {
  // Guards substr, which throws for a start beyond the end; position 0 would wrap round in the
  // subtraction.
  if (position < 1 || position > text.size()) return {};
  return text.substr(position - 1, count);
}

}  // namespace

std::int32_t DateFieldValue(std::string_view text, std::size_t position) {
  const std::int32_t number = StrToInt(Characters(text, position, kFieldWidth));
  return static_cast<std::int32_t>(static_cast<std::uint8_t>(number & 0xFF));
}

DateLayout DateLayoutOf(std::uint8_t date_format) {
  switch (date_format) {
    case 2:
      return {.day = 4, .month = 1, .year = 7};
    case 3:
      return {.day = 7, .month = 4, .year = 1};
    default:
      return {.day = 1, .month = 4, .year = 7};
  }
}

std::int32_t YearsSince1900(std::int32_t year_field, std::int32_t current_year) {
  if (year_field < 0 || year_field > kHighestTwoDigitYear) return year_field;
  // In 2025 a field of 25 gives 125, and 26 gives 26, meaning 1926.
  return 2000 + year_field <= current_year ? 100 + year_field : year_field;
}

std::int32_t SearchDateOf(std::string_view typed, std::uint8_t date_format, std::int32_t current_year) {
  const DateLayout layout = DateLayoutOf(date_format);
  const std::int32_t day = DateFieldValue(typed, layout.day);
  const std::int32_t month = DateFieldValue(typed, layout.month);
  const std::int32_t year = YearsSince1900(DateFieldValue(typed, layout.year), current_year);
  return year * 10000 + month * 100 + day;
}

std::string OfferedDate(std::string_view last_call_date, bool rearranged) {
  if (!rearranged) return std::string(last_call_date);
  std::string offered(Characters(last_call_date, 4, kFieldWidth));
  offered += '-';
  offered += Characters(last_call_date, 1, kFieldWidth);
  offered += '-';
  offered += Characters(last_call_date, 7, kFieldWidth);
  return offered;
}

std::int32_t HostCurrentYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // With 1900 as the fallback, every two-digit year is read as 19yy.
  if (localtime_r(&now, &local) == nullptr) return 1900;
  return 1900 + local.tm_year;
}

}  // namespace kelvane
