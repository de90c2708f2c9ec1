// The door's configuration record: one packed 1058-byte record, the whole
// content of KELVANE.CFG.
//
// The record is held in memory in exactly its file layout, so loading and
// saving are plain copies of its bytes. Numbers are little-endian whatever
// the host; strings are a length byte followed by 255 character bytes, of
// which only the first `length` count (the rest are carried through as they
// came). Field names and their order are those the door and the setup
// program use everywhere.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvane {

// A length-prefixed string field of 255 characters.
struct ConfigString {
  std::uint8_t length = 0;
  std::array<std::uint8_t, 255> text{};

  std::string Get() const { return std::string(reinterpret_cast<const char*>(text.data()), length); }
  // Stores s, cut at 255; the bytes behind it are left as they are.
  void Set(std::string_view s);
};

// A 16-bit little-endian field.
struct ConfigWord {
  std::array<std::uint8_t, 2> bytes{};

  std::uint16_t Get() const { return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)); }
  void Set(std::uint16_t value) {
    bytes[0] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
  }
};

struct ConfigRecord {
  ConfigString ExternalViewer;
  ConfigString FileBaseDir;
  ConfigWord LightbarY;
  ConfigWord AreaStatusY;
  ConfigWord TimeStatusY;
  ConfigWord MessageY;
  ConfigWord DescStartY;
  ConfigWord DescEndY;
  std::uint8_t SideCharsColor = 0;
  std::uint8_t StatusBackColor = 0;
  std::uint8_t StatusTextColor = 0;
  std::uint8_t StatusHighColor = 0;
  std::uint8_t LightbarActiveFg = 0;
  std::uint8_t LightbarActiveBg = 0;
  std::uint8_t LightbarInactiveFg = 0;
  std::uint8_t LightbarInactiveBg = 0;
  std::uint8_t MessageColor = 0;
  std::uint8_t FileNameColor = 0;
  std::uint8_t TagbarFg = 0;
  std::uint8_t TagbarBg = 0;
  std::uint8_t FileSizeColor = 0;
  std::uint8_t DownloadCountColor = 0;
  std::uint8_t DescriptionColor = 0;
  std::uint8_t TagCharColor = 0;
  std::uint8_t HelpColor = 0;
  std::uint8_t HelpHighColor = 0;
  std::uint8_t GlobalTextColor = 0;
  std::uint8_t UserInputColor = 0;
  std::uint8_t TagChar = 0;
  ConfigString ChatCommand;
  ConfigString LanguageFile;
  std::uint8_t RaVersion = 0;
};

inline constexpr std::size_t kConfigRecordSize = 1058;

static_assert(sizeof(ConfigRecord) == kConfigRecordSize);
static_assert(alignof(ConfigRecord) == 1);
static_assert(offsetof(ConfigRecord, ExternalViewer) == 0);
static_assert(offsetof(ConfigRecord, FileBaseDir) == 256);
static_assert(offsetof(ConfigRecord, LightbarY) == 512);
static_assert(offsetof(ConfigRecord, AreaStatusY) == 514);
static_assert(offsetof(ConfigRecord, TimeStatusY) == 516);
static_assert(offsetof(ConfigRecord, MessageY) == 518);
static_assert(offsetof(ConfigRecord, DescStartY) == 520);
static_assert(offsetof(ConfigRecord, DescEndY) == 522);
static_assert(offsetof(ConfigRecord, SideCharsColor) == 524);
static_assert(offsetof(ConfigRecord, StatusBackColor) == 525);
static_assert(offsetof(ConfigRecord, StatusTextColor) == 526);
static_assert(offsetof(ConfigRecord, StatusHighColor) == 527);
static_assert(offsetof(ConfigRecord, LightbarActiveFg) == 528);
static_assert(offsetof(ConfigRecord, LightbarActiveBg) == 529);
static_assert(offsetof(ConfigRecord, LightbarInactiveFg) == 530);
static_assert(offsetof(ConfigRecord, LightbarInactiveBg) == 531);
static_assert(offsetof(ConfigRecord, MessageColor) == 532);
static_assert(offsetof(ConfigRecord, FileNameColor) == 533);
static_assert(offsetof(ConfigRecord, TagbarFg) == 534);
static_assert(offsetof(ConfigRecord, TagbarBg) == 535);
static_assert(offsetof(ConfigRecord, FileSizeColor) == 536);
static_assert(offsetof(ConfigRecord, DownloadCountColor) == 537);
static_assert(offsetof(ConfigRecord, DescriptionColor) == 538);
static_assert(offsetof(ConfigRecord, TagCharColor) == 539);
static_assert(offsetof(ConfigRecord, HelpColor) == 540);
static_assert(offsetof(ConfigRecord, HelpHighColor) == 541);
static_assert(offsetof(ConfigRecord, GlobalTextColor) == 542);
static_assert(offsetof(ConfigRecord, UserInputColor) == 543);
static_assert(offsetof(ConfigRecord, TagChar) == 544);
static_assert(offsetof(ConfigRecord, ChatCommand) == 545);
static_assert(offsetof(ConfigRecord, LanguageFile) == 801);
static_assert(offsetof(ConfigRecord, RaVersion) == 1057);

// The record's bytes, in file order.
inline std::uint8_t* RecordBytes(ConfigRecord& record) {
  return reinterpret_cast<std::uint8_t*>(&record);
}
inline const std::uint8_t* RecordBytes(const ConfigRecord& record) {
  return reinterpret_cast<const std::uint8_t*>(&record);
}

}  // namespace kelvane
