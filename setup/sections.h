// The setup program's four screens: the main menu and its three sections.
//
// Each works on the toolkit (screen, keys, LastKey) and the one
// configuration record the program holds from start to exit, changes the
// record's fields as the sysop edits them, and sets LastKey to 0 when it
// returns. A read error inside the help file is returned: the program stops
// on it.
#pragma once

#include <array>
#include <string_view>

#include "config/config_record.h"
#include "platform/dos_error.h"
#include "setup/screen_toolkit.h"

namespace kelvcfg {

// Help screens of KELVCFG.HLP, by the place that shows them.
namespace help {
inline constexpr std::uint8_t kOpening = 0;
inline constexpr std::uint8_t kCommandline = 1;
inline constexpr std::uint8_t kColors = 2;
inline constexpr std::uint8_t kMainMenu = 3;
inline constexpr std::uint8_t kToggles = 4;
}  // namespace help

inline constexpr std::array<std::string_view, 4> kMenuLabels = {
    "External utilities, directory settings and related",
    "Lightbar, status colors and locations",
    "Toggles, what version of ra are you using",
    "Exit, leave the magnificent world of Solvander",
};

// Runs the main menu until Esc or its exit item, with the cursor hidden;
// leaves the editing cursor on at (1, 24).
[[nodiscard]] platform::DosError MainMenu(ScreenToolkit& ui, kelvane::ConfigRecord& config);

// Edits the four strings: the external viewer, the file base directory, the
// chat command and the language file.
[[nodiscard]] platform::DosError CommandlineSection(ScreenToolkit& ui, kelvane::ConfigRecord& config);

// Moves the door's rows and changes its colours against the live preview.
[[nodiscard]] platform::DosError ColorSection(ScreenToolkit& ui, kelvane::ConfigRecord& config);

// Clears the screen and draws a sample of the door's list screen with the
// record's rows and colours.
void DrawPreview(ScreenToolkit& ui, const kelvane::ConfigRecord& config);

// Switches the RemoteAccess version between 2.02 and 2.50.
[[nodiscard]] platform::DosError ToggleSection(ScreenToolkit& ui, kelvane::ConfigRecord& config);

// Draws the background with a section's title and key hints.
void DrawSectionFrame(ScreenToolkit& ui, std::string_view title);

}  // namespace kelvcfg
