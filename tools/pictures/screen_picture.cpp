/*
 * Renders a 4000-byte text screen by setting mode 3 on a fresh emulated VGA, filling its memory
 * and drawing one frame, which can then go straight to a PNG file.
 */
#include "tools/pictures/screen_picture.h"

#include <algorithm>

#include "wideview/png_file.h"
#include "wideview/vga_adapter.h"
#include "wideview/video_bios.h"

namespace kelvane::pictures {

wideview::FrameBuffer DrawTextScreen(std::span<const std::uint8_t, kScreenBytes> memory,
                                     const wideview::GlyphTable& font) {
  wideview::VgaAdapter vga;
  wideview::VideoBios bios(vga, wideview::AdapterKind::kVga, font);
  bios.SetMode3();
  // Copied after the mode set, so nothing that call leaves in text memory can replace the caller's
  // cells.
  std::copy(memory.begin(), memory.end(), vga.Memory().begin());
  wideview::LatchedFrame latched =
      wideview::LatchRegisters(vga.Crtc(), vga.Attribute(), vga.Sequencer(), vga.MiscOutput(), 0);
  // A still picture: blinking text shown, no cursor.
  latched.cursor_visible = false;
  // Attribute 87h, for example, has the blink bit set, so its light grey character would be
  // missing in the hidden phase.
  latched.blink_visible = true;
  wideview::FrameBuffer frame;
  wideview::RenderFrame(latched, vga.Memory(), vga.CharacterGenerator(), frame);
  return frame;
}

bool WriteScreenPicture(std::span<const std::uint8_t, kScreenBytes> memory, const wideview::GlyphTable& font,
                        const std::string& path, std::string& error) {
  return wideview::WritePng(DrawTextScreen(memory, font), path, error);
}

}  // namespace kelvane::pictures
