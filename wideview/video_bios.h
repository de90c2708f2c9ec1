// The video BIOS services the viewer calls, on the emulated adapter: the
// mode set, the cursor position and the two adapter queries.
//
// The mode set programs every register through the ports, as a BIOS does,
// clears text memory and loads the character generator from the ROM font.
// The queries answer according to the kind of adapter and display the
// machine was built with.
#pragma once

#include <cstdint>

#include "wideview/text_memory.h"
#include "wideview/vga_adapter.h"

namespace wideview {

enum class AdapterKind : std::uint8_t {
  kNone = 0,        // no EGA-class adapter at all
  kMonochrome = 1,  // an EGA-class adapter on a monochrome display
  kEga = 2,         // an EGA on a colour display
  kVga = 3,         // a VGA on a colour display
};

// Registers after video service 12h with BL = 10h (EGA information).
struct EgaInformation {
  std::uint8_t bh = 0;  // 0 colour, 1 monochrome addresses
  std::uint8_t bl = 0;  // memory size; unchanged when there is no EGA
  std::uint8_t ch = 0;  // feature bits
  std::uint8_t cl = 0;  // switch setting
};

// AL after video service 1Ah when the service exists.
inline constexpr std::uint8_t kDisplayCombinationSupported = 0x1A;
// BL on entry to the EGA information service.
inline constexpr std::uint8_t kEgaInformationRequest = 0x10;

class VideoBios {
 public:
  VideoBios(VgaAdapter& vga, AdapterKind kind, const GlyphTable& rom_font)
      : vga_(vga), kind_(kind), rom_font_(rom_font) {}

  // Service 00h with AL = 03h: 80×25 colour text, 9-dot cells, 70 Hz.
  void SetMode3();
  // Service 02h on page 0.
  void SetCursorPosition(std::uint8_t row, std::uint8_t column);
  // Service 12h with BL = 10h.
  EgaInformation GetEgaInformation() const;
  // Service 1Ah with AL = 00h: the AL it returns.
  std::uint8_t GetDisplayCombination() const;

 private:
  VgaAdapter& vga_;
  AdapterKind kind_;
  const GlyphTable& rom_font_;
};

}  // namespace wideview
