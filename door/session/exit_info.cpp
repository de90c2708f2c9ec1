/*
 * Moves numbers and strings between the accessors and their fixed places in the record's byte
 * array, and builds the record a local session starts from. These four helpers take a field's
 * offset and width as given, so a wrong table entry would touch a neighbouring field; the
 * compile-time checks below catch some such errors.
 */
#include "door/session/exit_info.h"

#include <algorithm>

namespace kelvane {

namespace {

// Every field lies inside the record, and the user record's fields inside it.
constexpr bool FitsInRecord(ExitInfoField field) {
  return field.offset + field.width <= kExitInfoSize;
}
// The download limit ends furthest into the record, at 1307, so checking it covers the whole
// table.
static_assert(FitsInRecord(exit_info_fields::kDownloadLimit));
static_assert(exit_info_fields::kFileGroup.offset + exit_info_fields::kFileGroup.width <=
              kUserRecordOffset + kUserRecordSize);
static_assert(exit_info_fields::kUserName.offset == kUserRecordOffset);

}  // namespace

std::uint16_t ExitInfo::Word(ExitInfoField field) const {
  // The high byte is widened to int before the shift, so 0x34, 0x12 gives 0x1234.
  return static_cast<std::uint16_t>(bytes_[field.offset] | (bytes_[field.offset + 1] << 8));
}

void ExitInfo::SetWord(ExitInfoField field, std::uint16_t value) {
  bytes_[field.offset] = static_cast<std::uint8_t>(value & 0xFF);
  bytes_[field.offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::string ExitInfo::String(ExitInfoField field) const {
  const std::size_t length = std::min<std::size_t>(bytes_[field.offset], field.width - 1);
  const auto* first = reinterpret_cast<const char*>(bytes_.data() + field.offset + 1);
  return std::string(first, length);
}

void ExitInfo::SetString(ExitInfoField field, std::string_view value) {
  const std::size_t length = std::min(value.size(), field.width - 1);
  bytes_[field.offset] = static_cast<std::uint8_t>(length);
  std::uint8_t* text = bytes_.data() + field.offset + 1;
  // Zeroing the whole text area first keeps a shorter string from leaving the tail of the previous
  // one in the record.
  std::fill(text, text + field.width - 1, std::uint8_t{0});
  std::copy_n(reinterpret_cast<const std::uint8_t*>(value.data()), length, text);
}

ExitInfo ExitInfo::LocalDefaults() {
  ExitInfo record;
  record.SetUserName("Sysop");
  record.SetUserLocation("Locality");
  record.SetFileArea(1);
  record.SetFileGroup(1);
  record.SetMinutesUsed(0);
  record.SetSecurityLevel(65535);
  record.SetLastCallDate("01-01-96");
  record.SetDateFormat(1);
  record.SetMinutesLeft(60);
  record.SetBaudRate(9600);
  record.SetDownloadLimit(5120);
  return record;
}

}  // namespace kelvane
