// The caller's session record, EXITINFO.BBS.
//
// The BBS writes the record before it starts the door and reads it back
// afterwards. The door keeps all 2363 bytes as they came and reads or changes
// only the fields below at their fixed offsets, so the write-back carries
// every other byte through unchanged. Numbers are little-endian; a string of
// at most n characters takes n + 1 bytes, a length byte first.
//
// The caller's user record is the 1016 bytes from offset 241; most of the
// door's fields lie inside it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelvane {

inline constexpr std::size_t kExitInfoSize = 2363;
inline constexpr std::size_t kUserRecordOffset = 241;
inline constexpr std::size_t kUserRecordSize = 1016;

// Where a field lies in the record.
struct ExitInfoField {
  std::size_t offset;
  std::size_t width;  // bytes, the length byte of a string included
};

namespace exit_info_fields {
inline constexpr ExitInfoField kBaudRate{0, 2};
inline constexpr ExitInfoField kUserName{241, 36};
inline constexpr ExitInfoField kUserLocation{277, 26};
inline constexpr ExitInfoField kLastCallDate{666, 9};
inline constexpr ExitInfoField kSecurityLevel{691, 2};
inline constexpr ExitInfoField kMinutesUsed{721, 2};
inline constexpr ExitInfoField kBirthDate{1137, 9};
inline constexpr ExitInfoField kDateFormat{1157, 1};
inline constexpr ExitInfoField kFileArea{1196, 2};
inline constexpr ExitInfoField kFileGroup{1199, 2};
inline constexpr ExitInfoField kMinutesLeft{1293, 2};
inline constexpr ExitInfoField kDownloadLimit{1305, 2};
}  // namespace exit_info_fields

class ExitInfo {
 public:
  using Bytes = std::array<std::uint8_t, kExitInfoSize>;

  // A record of zeros.
  ExitInfo() = default;

  const Bytes& bytes() const { return bytes_; }
  Bytes& bytes() { return bytes_; }
  void Clear() { bytes_.fill(0); }

  // The caller's user record (offsets 241 to 1256).
  std::span<const std::uint8_t, kUserRecordSize> UserRecord() const {
    return std::span<const std::uint8_t, kUserRecordSize>(bytes_.data() + kUserRecordOffset, kUserRecordSize);
  }

  std::uint16_t BaudRate() const { return Word(exit_info_fields::kBaudRate); }
  std::string UserName() const { return String(exit_info_fields::kUserName); }
  std::string UserLocation() const { return String(exit_info_fields::kUserLocation); }
  std::string LastCallDate() const { return String(exit_info_fields::kLastCallDate); }
  std::uint16_t SecurityLevel() const { return Word(exit_info_fields::kSecurityLevel); }
  std::int16_t MinutesUsed() const { return static_cast<std::int16_t>(Word(exit_info_fields::kMinutesUsed)); }
  std::string BirthDate() const { return String(exit_info_fields::kBirthDate); }
  std::uint8_t DateFormat() const { return bytes_[exit_info_fields::kDateFormat.offset]; }
  std::uint16_t FileArea() const { return Word(exit_info_fields::kFileArea); }
  std::uint16_t FileGroup() const { return Word(exit_info_fields::kFileGroup); }
  std::uint16_t MinutesLeft() const { return Word(exit_info_fields::kMinutesLeft); }
  std::uint16_t DownloadLimit() const { return Word(exit_info_fields::kDownloadLimit); }

  void SetBaudRate(std::uint16_t v) { SetWord(exit_info_fields::kBaudRate, v); }
  void SetUserName(std::string_view v) { SetString(exit_info_fields::kUserName, v); }
  void SetUserLocation(std::string_view v) { SetString(exit_info_fields::kUserLocation, v); }
  void SetLastCallDate(std::string_view v) { SetString(exit_info_fields::kLastCallDate, v); }
  void SetSecurityLevel(std::uint16_t v) { SetWord(exit_info_fields::kSecurityLevel, v); }
  void SetMinutesUsed(std::int16_t v) { SetWord(exit_info_fields::kMinutesUsed, static_cast<std::uint16_t>(v)); }
  void SetBirthDate(std::string_view v) { SetString(exit_info_fields::kBirthDate, v); }
  void SetDateFormat(std::uint8_t v) { bytes_[exit_info_fields::kDateFormat.offset] = v; }
  void SetFileArea(std::uint16_t v) { SetWord(exit_info_fields::kFileArea, v); }
  void SetFileGroup(std::uint16_t v) { SetWord(exit_info_fields::kFileGroup, v); }
  void SetMinutesLeft(std::uint16_t v) { SetWord(exit_info_fields::kMinutesLeft, v); }
  void SetDownloadLimit(std::uint16_t v) { SetWord(exit_info_fields::kDownloadLimit, v); }

  // The defaults of a local session (the L switch) over a record of zeros.
  static ExitInfo LocalDefaults();

 private:
  std::uint16_t Word(ExitInfoField field) const;
  void SetWord(ExitInfoField field, std::uint16_t value);
  // A length byte larger than the field holds reads as the whole field.
  std::string String(ExitInfoField field) const;
  // Cut to what the field holds; the bytes after the text become zero.
  void SetString(ExitInfoField field, std::string_view value);

  Bytes bytes_{};
};

}  // namespace kelvane
