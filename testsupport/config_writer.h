// Fixture writer for KELVANE.CFG, the door's 1058-byte configuration record.
// The defaults are those the setup program writes for RA=C:\RA.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testsupport/byte_encoding.h"

namespace testsupport {

inline constexpr std::size_t kConfigSize = 1058;
inline constexpr std::size_t kConfigStringCapacity = 255;

// Every field of the record, in record order, under the record's names.
struct ConfigSpec {
  std::string external_viewer = "C:\\ZVIEW\\ZVIEW @ /N*N";  // `ExternalViewer`
  std::string file_base_dir = "C:\\RA\\FILEBASE\\";         // `FileBaseDir`
  std::uint16_t lightbar_y = 24;                            // `LightbarY`
  std::uint16_t area_status_y = 1;                          // `AreaStatusY`
  std::uint16_t time_status_y = 2;                          // `TimeStatusY`
  std::uint16_t message_y = 3;                              // `MessageY`
  std::uint16_t desc_start_y = 4;                           // `DescStartY`
  std::uint16_t desc_end_y = 23;                            // `DescEndY`
  std::uint8_t side_chars_color = 9;                        // `SideCharsColor`
  std::uint8_t status_back_color = 1;                       // `StatusBackColor`
  std::uint8_t status_text_color = 7;                       // `StatusTextColor`
  std::uint8_t status_high_color = 15;                      // `StatusHighColor`
  std::uint8_t lightbar_active_fg = 15;                     // `LightbarActiveFg`
  std::uint8_t lightbar_active_bg = 1;                      // `LightbarActiveBg`
  std::uint8_t lightbar_inactive_fg = 7;                    // `LightbarInactiveFg`
  std::uint8_t lightbar_inactive_bg = 0;                    // `LightbarInactiveBg`
  std::uint8_t message_color = 15;                          // `MessageColor`
  std::uint8_t file_name_color = 7;                         // `FileNameColor`
  std::uint8_t tagbar_fg = 15;                              // `TagbarFg`
  std::uint8_t tagbar_bg = 1;                               // `TagbarBg`
  std::uint8_t file_size_color = 8;                         // `FileSizeColor`
  std::uint8_t download_count_color = 11;                   // `DownloadCountColor`
  std::uint8_t description_color = 7;                       // `DescriptionColor`
  std::uint8_t tag_char_color = 14;                         // `TagCharColor`
  std::uint8_t help_color = 3;                              // `HelpColor`
  std::uint8_t help_high_color = 11;                        // `HelpHighColor`
  std::uint8_t global_text_color = 7;                       // `GlobalTextColor`
  std::uint8_t user_input_color = 3;                        // `UserInputColor`
  std::uint8_t tag_char = '!';                              // `TagChar`
  std::string chat_command{};                               // `ChatCommand`
  std::string language_file = "KELVANE.TXT";                // `LanguageFile`
  std::uint8_t ra_version = 0;                              // `RaVersion`: 0 = 2.02, 1 = 2.50
  // kPattern fills the bytes after each string's text, which carry no meaning.
  Filler filler = Filler::kZero;
  std::vector<BytePatch> patches{};
};

Bytes EncodeConfig(const ConfigSpec& config);

}  // namespace testsupport
