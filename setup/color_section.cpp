// The colour section: 25 items, the door's six rows and its colours,
// chosen with Left and Right and changed with Up and Down against the live
// preview of the door's list screen.
#include <array>

#include "setup/sections.h"
#include "setup/setup_text.h"

namespace kelvcfg {
namespace {

using kelvane::ConfigRecord;
using kelvane::ConfigWord;

enum class ItemKind : std::uint8_t {
  kRow,        // a screen row, 1 to 24
  kDescStart,  // DescStartY: 1 to DescEndY - 1
  kDescEnd,    // DescEndY: DescStartY + 4 to 25
  kColour,     // a colour number, 0 to `highest`
};

struct ColorItem {
  const char* label;
  ItemKind kind;
  ConfigWord ConfigRecord::*row = nullptr;
  std::uint8_t ConfigRecord::*colour = nullptr;
  std::uint8_t highest = 0;
};

constexpr ColorItem Row(const char* label, ConfigWord ConfigRecord::*field, ItemKind kind = ItemKind::kRow) {
  return {label, kind, field, nullptr, 0};
}
constexpr ColorItem Foreground(const char* label, std::uint8_t ConfigRecord::*field) {
  return {label, ItemKind::kColour, nullptr, field, 15};
}
constexpr ColorItem Background(const char* label, std::uint8_t ConfigRecord::*field) {
  return {label, ItemKind::kColour, nullptr, field, 7};
}

// The items in the order Left and Right walk them, which is not the
// record's order.
constexpr std::array<ColorItem, 25> kItems = {{
    Row("Lightbar y-position", &ConfigRecord::LightbarY),
    Row("Statusbar, areaname y-position", &ConfigRecord::AreaStatusY),
    Row("Statusbar, time needed y-position", &ConfigRecord::TimeStatusY),
    Row("Message y-position", &ConfigRecord::MessageY),
    Row("Description-start y-position", &ConfigRecord::DescStartY, ItemKind::kDescStart),
    Row("Description-end y-position", &ConfigRecord::DescEndY, ItemKind::kDescEnd),
    Foreground("Sidechars color", &ConfigRecord::SideCharsColor),
    Background("Statusbars background color", &ConfigRecord::StatusBackColor),
    Foreground("Statusbars foreground normal text color", &ConfigRecord::StatusTextColor),
    Foreground("Statusbars highlighted foreground text color", &ConfigRecord::StatusHighColor),
    Foreground("Lightbar inactive foreground color", &ConfigRecord::LightbarInactiveFg),
    Background("Lightbar inactive background color", &ConfigRecord::LightbarInactiveBg),
    Foreground("Lightbar active foreground color", &ConfigRecord::LightbarActiveFg),
    Background("Lightbar active background color", &ConfigRecord::LightbarActiveBg),
    Foreground("Tagbar foreground color", &ConfigRecord::TagbarFg),
    Background("Tagbar background color", &ConfigRecord::TagbarBg),
    Foreground("Tagchar color", &ConfigRecord::TagCharColor),
    Foreground("Filename color", &ConfigRecord::FileNameColor),
    Foreground("Filesize color", &ConfigRecord::FileSizeColor),
    Foreground("Downloadcounter color", &ConfigRecord::DownloadCountColor),
    Foreground("Description color", &ConfigRecord::DescriptionColor),
    Foreground("Help color", &ConfigRecord::HelpColor),
    Foreground("Help highlighted color", &ConfigRecord::HelpHighColor),
    Foreground("Global text (questions like keywordsearch) color", &ConfigRecord::GlobalTextColor),
    Foreground("Usercolor when entering keyword or newfiles color", &ConfigRecord::UserInputColor),
}};

constexpr std::uint16_t kLowestRowLimit = 24;

// Row arithmetic is unsigned 16-bit, like the fields: a row of 0 from a
// hand-made file makes DescEndY - 1 the largest number.
constexpr std::uint16_t Minus(std::uint16_t a, std::uint16_t b) {
  return static_cast<std::uint16_t>(a - b);
}
constexpr std::uint16_t Plus(std::uint16_t a, std::uint16_t b) {
  return static_cast<std::uint16_t>(a + b);
}

// Up moves an element one row up (a row number lower) and makes a colour
// number higher; Down the other way.
void MoveUp(const ColorItem& item, ConfigRecord& config) {
  const std::uint16_t start = config.DescStartY.Get();
  const std::uint16_t end = config.DescEndY.Get();
  switch (item.kind) {
    case ItemKind::kRow:
    case ItemKind::kDescStart: {
      ConfigWord& row = config.*item.row;
      if (row.Get() > 1) row.Set(Minus(row.Get(), 1));
      break;
    }
    case ItemKind::kDescEnd:
      // The list window keeps at least four rows.
      if (Minus(end, 1) > Plus(start, 3)) config.DescEndY.Set(Minus(end, 1));
      break;
    case ItemKind::kColour: {
      std::uint8_t& colour = config.*item.colour;
      if (colour < item.highest) ++colour;
      break;
    }
  }
}

void MoveDown(const ColorItem& item, ConfigRecord& config) {
  const std::uint16_t start = config.DescStartY.Get();
  const std::uint16_t end = config.DescEndY.Get();
  switch (item.kind) {
    case ItemKind::kRow: {
      ConfigWord& row = config.*item.row;
      if (row.Get() < kLowestRowLimit) row.Set(Plus(row.Get(), 1));
      break;
    }
    case ItemKind::kDescStart:
      if (Minus(end, 1) > start) config.DescStartY.Set(Plus(start, 1));
      break;
    case ItemKind::kDescEnd:
      if (Minus(end, 1) < kLowestRowLimit) config.DescEndY.Set(Plus(end, 1));
      break;
    case ItemKind::kColour: {
      std::uint8_t& colour = config.*item.colour;
      if (colour > 0) --colour;
      break;
    }
  }
}

}  // namespace

platform::DosError ColorSection(ScreenToolkit& ui, kelvane::ConfigRecord& config) {
  std::size_t selected = 0;
  ui.SetLastKey(key::kDown);  // so that the first pass draws the preview
  for (;;) {
    if (ui.LastKey() == key::kUp || ui.LastKey() == key::kDown) DrawPreview(ui, config);
    ui.SetAttr(15, 0);
    ui.PutString(1, 25, PadRight(kItems[selected].label, 80, ' '));

    ui.WaitKey(Keys({key::kEsc, key::kF1, key::kUp, key::kDown, key::kLeft, key::kRight}));
    switch (ui.LastKey()) {
      case key::kLeft:
        selected = (selected + kItems.size() - 1) % kItems.size();
        break;
      case key::kRight:
        selected = (selected + 1) % kItems.size();
        break;
      case key::kUp:
        MoveUp(kItems[selected], config);
        break;
      case key::kDown:
        MoveDown(kItems[selected], config);
        break;
      case key::kF1:
        // The viewer puts the preview back and leaves LastKey 0, so the
        // preview is not drawn again.
        if (const platform::DosError error = ui.ShowHelp(help::kColors); error != platform::DosError::kNone) {
          return error;
        }
        break;
      case key::kEsc:
        ui.SetLastKey(0);
        return platform::DosError::kNone;
      default:
        break;
    }
  }
}

}  // namespace kelvcfg
