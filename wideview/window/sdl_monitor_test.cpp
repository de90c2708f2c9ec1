#include "wideview/window/sdl_monitor.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "wideview/pc.h"
#include "wideview/picture.h"
#include "wideview/psf_font.h"
#include "wideview/stored_picture.h"
#include "wideview/viewer.h"

// Where DISPLAY is set, SDL's video start-up opens the D-Bus session
// connection, whose library keeps one buffer until the process ends. That is
// no leak of ours; the sanitizer build would fail these tests on it.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

namespace wideview {
namespace {

// The sixteen text colours of mode 3, as a VGA shows them.
constexpr std::uint32_t kTextColours[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                            0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                            0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// A picture of every character in many colours, none blinking, from a fixed
// sequence of numbers.
std::vector<std::uint8_t> MixedPicture() {
  std::vector<std::uint8_t> image{400 & 0xFF, 400 >> 8};
  std::uint32_t n = 12345;
  for (int i = 0; i < 400 * kPictureRows; ++i) {
    n = n * 1103515245 + 12345;
    image.push_back(static_cast<std::uint8_t>(n >> 16));
    image.push_back(static_cast<std::uint8_t>((n >> 8) & 0x7F));
  }
  return image;
}

// What the screen shows at (x, y) with picture pixel `pos` at the left edge:
// the glyph dot of the picture cell under it, 8 dots to a cell, 16 lines to
// a row.
std::uint32_t ExpectedPixel(const Picture& picture, const GlyphTable& font, int pos, int x, int y) {
  const int dot_across = pos + x;
  const std::size_t cell = static_cast<std::size_t>(y / 16) * picture.PictureWidth + dot_across / 8;
  const std::uint8_t ch = picture.cells[cell * 2];
  const std::uint8_t attribute = picture.cells[cell * 2 + 1];
  const bool set = (font[ch][y % 16] >> (7 - dot_across % 8)) & 1;
  return kTextColours[set ? attribute & 0x0F : (attribute >> 4) & 0x07];
}

class OffscreenWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string error;
    std::optional<GlyphTable> loaded = LoadConsoleFont(kDefaultFontPath, error);
    ASSERT_TRUE(loaded) << error;
    font = *loaded;
    monitor = SdlMonitor::Open({.scale = 1}, error);
    ASSERT_TRUE(monitor) << error;
  }

  // Sets the viewer up on a machine that shows on the window, shows each
  // position and checks the sampled rows of what the window shows.
  void CheckPositions(const Picture& picture, std::initializer_list<int> positions) {
    Pc pc(AdapterKind::kVga, font, HostDevices{monitor.get(), nullptr, nullptr, nullptr});
    Viewer viewer(pc, picture);
    viewer.SetUp();
    for (int pos : positions) {
      viewer.Show(static_cast<std::int16_t>(pos));
      const FrameBuffer shot = monitor->Capture();
      ASSERT_EQ(shot.width, 640) << pos;
      ASSERT_EQ(shot.height, 400) << pos;
      for (int y : {0, 1, 7, 15, 16, 200, 213, 399}) {
        int wrong = 0;
        for (int x = 0; x < shot.width; ++x) {
          if (shot.At(x, y) != ExpectedPixel(picture, font, pos, x, y) && wrong++ == 0) {
            ADD_FAILURE() << "position " << pos << ": first wrong pixel at (" << x << ", " << y << ")";
          }
        }
      }
    }
    viewer.End();
  }

  GlyphTable font{};
  std::unique_ptr<SdlMonitor> monitor;
};

TEST_F(OffscreenWindow, ShowsTheGlyphPixelsOfThePictureShiftedByTheScrollPosition) {
  const std::vector<std::uint8_t> image = MixedPicture();
  std::string error;
  const std::optional<Picture> picture = ReadPicture(image, error);
  ASSERT_TRUE(picture) << error;
  CheckPositions(*picture, {0, 1, 7, 8, 9, 1203, 2552, 2559});
}

TEST_F(OffscreenWindow, ShowsTheStoredPicture) {
  std::string error;
  const std::optional<Picture> picture = ReadPicture(StoredPicture(), error);
  ASSERT_TRUE(picture) << error;
  CheckPositions(*picture, {0, 637, 1203});  // its first panels blink nowhere
}

TEST_F(OffscreenWindow, TurnsKeyEventsIntoScanCodesAndClosingIntoEsc) {
  const auto push_key = [](Uint32 type, SDL_Scancode key) {
    SDL_Event event{};
    event.type = type;
    event.key.type = type;
    event.key.keysym.scancode = key;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  };
  std::vector<std::uint8_t> codes;
  monitor->TakeScanCodes(codes);  // whatever the window said on opening
  codes.clear();
  push_key(SDL_KEYDOWN, SDL_SCANCODE_RIGHT);
  push_key(SDL_KEYUP, SDL_SCANCODE_RIGHT);
  push_key(SDL_KEYDOWN, SDL_SCANCODE_A);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  monitor->TakeScanCodes(codes);
  EXPECT_EQ(codes, (std::vector<std::uint8_t>{0xE0, 0x4D, 0xE0, 0xCD, 0x01}));
}

TEST(NoDisplay, OpensNoWindow) {
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  setenv("SDL_VIDEODRIVER", "x11", 1);
  std::string error;
  EXPECT_EQ(SdlMonitor::Open({}, error), nullptr);
  EXPECT_FALSE(error.empty());
  if (display) setenv("DISPLAY", saved.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

TEST(ChooseVideoDrivers, AsksOnlyForVisibleDriversUnlessToldOtherwise) {
  struct Case {
    const char* sdl_videodriver;
    const char* display;
    const char* wayland_display;
    const char* expected;
  };
  for (const Case& c :
       {Case{nullptr, nullptr, nullptr, "KMSDRM"}, Case{"", "", "", "KMSDRM"},
        Case{nullptr, ":0", nullptr, "x11,KMSDRM"}, Case{nullptr, ":0", "wayland-0", "x11,wayland,KMSDRM"},
        Case{nullptr, nullptr, "wayland-0", "wayland,KMSDRM"}, Case{"offscreen", ":0", nullptr, "offscreen"}}) {
    EXPECT_EQ(ChooseVideoDrivers(c.sdl_videodriver, c.display, c.wayland_display), c.expected);
  }
}

}  // namespace
}  // namespace wideview
