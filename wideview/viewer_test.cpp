#include "wideview/viewer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "wideview/keyboard_hook.h"
#include "wideview/messages.h"

namespace wideview {
namespace {

constexpr std::uint16_t kWidth = 400;

// A picture whose every cell names its own column and row.
std::vector<std::uint8_t> NumberedPicture(std::uint16_t width) {
  // The image starts with the width, low byte first: 400 = 0190h gives 90h, 01h. The cells follow
  // row by row as character and attribute.
  std::vector<std::uint8_t> image{static_cast<std::uint8_t>(width & 0xFF), static_cast<std::uint8_t>(width >> 8)};
  for (int row = 0; row < kPictureRows; ++row) {
    for (int column = 0; column < width; ++column) {
      // Wraps at 256, so column 256 holds 0 like column 0. The row is stored plus one, which makes
      // the first cell 0, 1.
      image.push_back(static_cast<std::uint8_t>(column));
      image.push_back(static_cast<std::uint8_t>(row + 1));
    }
  }
  return image;
}

// Everything the machine needs from outside, scripted: keys given for frame n
// are sent at the retrace right after the nth frame was shown, and each shown
// frame is recorded with the registers it was scanned with.
class ScriptedHost : public Monitor, public FrameClock, public ScanCodeSource, public Console {
 public:
  struct Shown {
    int width;
    LatchedFrame latched;
    std::uint8_t dots;
    std::uint8_t misc;
    std::uint16_t row_pitch;
    std::uint16_t cursor;
    std::uint8_t first_cell_char;
    std::uint8_t first_cell_attribute;
    bool changed;
  };

  void SetPc(Pc* pc) { pc_ = pc; }
  // A second call for the same frame replaces the earlier codes instead of adding to them.
  void SendAt(int frame, std::vector<std::uint8_t> codes) { script_[frame] = std::move(codes); }

  void ShowFrame(const FrameBuffer& frame, bool changed) override {
    VgaAdapter& vga = pc_->Vga();
    shown.push_back({frame.width, vga.Latched(), vga.Sequencer().DotsPerCharacter(), vga.MiscOutput().Read(),
                     vga.Crtc().RowPitch(), vga.Crtc().CursorLocation(), vga.Memory()[0], vga.Memory()[1], changed});
  }
  void WaitForFrame(double refresh_hz) override { waited_hz.push_back(refresh_hz); }
  void TakeScanCodes(std::vector<std::uint8_t>& codes) override {
    const int frame = static_cast<int>(shown.size());
    if (auto it = script_.find(frame); it != script_.end())
      codes.insert(codes.end(), it->second.begin(), it->second.end());
    if (frame >= kGiveUpFrame) codes.push_back(kScanEsc);  // no test runs forever
  }
  void Write(std::string_view bytes) override { printed += bytes; }

  std::vector<Shown> shown;
  std::vector<double> waited_hz;
  std::string printed;

 private:
  static constexpr int kGiveUpFrame = 20000;
  Pc* pc_ = nullptr;
  std::map<int, std::vector<std::uint8_t>> script_;
};

class WideView : public ::testing::Test {
 protected:
  // A new call replaces the previous machine, so references from an earlier call go stale. The
  // host keeps its records across calls, which is why a test that builds two machines clears them
  // itself.
  Pc& Machine(AdapterKind kind) {
    pc_ = std::make_unique<Pc>(kind, font_, HostDevices{&host, &host, &host, &host});
    host.SetPc(pc_.get());
    return *pc_;
  }
  Picture TestPicture() {
    std::string error;
    return *ReadPicture(image_, error);
  }

  ScriptedHost host;

 private:
  GlyphTable font_{};
  std::vector<std::uint8_t> image_ = NumberedPicture(kWidth);
  // Declared after `font_` and `host`, so the PC is destroyed first, while the devices it was
  // given still exist.
  std::unique_ptr<Pc> pc_;
};

TEST(HasColourEga, AcceptsOnlyTheColourSwitchSettings) {
  for (int cl = 0; cl < 16; ++cl) {
    const bool colour = cl == 0 || cl == 1 || cl == 8 || cl == 9;
    EXPECT_EQ(HasColourEga({0, 0x03, 0, static_cast<std::uint8_t>(cl)}), colour) << cl;
  }
  // CL holds an accepted colour setting here, so it is the unchanged BL alone that makes the
  // answer false.
  EXPECT_FALSE(HasColourEga({0, kEgaInformationRequest, 0, 0x09}));
}

TEST_F(WideView, WithoutAColourAdapterPrintsTheMessageAndTheCredits) {
  for (AdapterKind kind : {AdapterKind::kNone, AdapterKind::kMonochrome}) {
    host.printed.clear();
    host.shown.clear();
    EXPECT_EQ(RunWideView(Machine(kind), TestPicture()), 0);
    EXPECT_EQ(host.printed, std::string(kAdapterMessage) + std::string(kCredits));
    EXPECT_TRUE(host.shown.empty());
  }
  EXPECT_EQ(kAdapterMessage,
            "\x0A\x0D"
            "Color EGA required for this Wide ANSI viewer"
            "\x0A\x0D\x0A");
  EXPECT_EQ(std::count(kCredits.begin(), kCredits.end(), '\n'), 3);
}

TEST_F(WideView, OnAVgaShowsThePictureInEightDotCellsAndRestoresEverythingAtEsc) {
  Pc& pc = Machine(AdapterKind::kVga);
  std::vector<std::uint8_t> before_codes;
  // Installed before the run so that the viewer finds it as the old vector; it must stay silent
  // during the run and work again afterwards.
  pc.SetKeyboardVector([&](std::uint8_t code) { before_codes.push_back(code); });
  host.SendAt(3, {kScanEsc});

  EXPECT_EQ(RunWideView(pc, TestPicture()), 0);

  ASSERT_EQ(host.shown.size(), 3u);
  for (const ScriptedHost::Shown& s : host.shown) {
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.dots, 8);
    EXPECT_EQ(s.misc & VgaMiscOutput::kClockSelect, 0);
    EXPECT_EQ(s.row_pitch, kWidth);
    // Row 200 times the BIOS's 80 columns. With rows of 400 cells this address falls on row 40,
    // still under the 25 visible rows.
    EXPECT_EQ(s.cursor, 16000);  // below the screen
    EXPECT_EQ(s.first_cell_char, 0);
    EXPECT_EQ(s.first_cell_attribute, 1);
    EXPECT_FALSE(s.latched.blanked);
  }
  // The 25.175 MHz clock over 100 characters of 8 dots and 449 lines: 25175000 / (800 × 449) is
  // about 70.09.
  EXPECT_NEAR(host.waited_hz.front(), 70.09, 0.01);

  // After Esc: mode 3 again, the old keyboard vector back, the credits.
  EXPECT_EQ(pc.Vga().Sequencer().DotsPerCharacter(), 9);
  EXPECT_EQ(pc.Vga().MiscOutput().Read(), 0x67);
  EXPECT_EQ(pc.Vga().Crtc().RowPitch(), 80);
  EXPECT_EQ(pc.Vga().Memory()[0], 0x20);
  EXPECT_TRUE(before_codes.empty()) << "the viewer's hook took every key";
  pc.GetKeyboardVector()(0x4D);
  EXPECT_EQ(before_codes, std::vector<std::uint8_t>{0x4D});
  EXPECT_EQ(host.printed, kCredits);
}

// An EGA does not report the display combination service, so the switch to 8-dot cells is skipped
// and mode 3's clock and 9-dot width remain. The row length is set all the same.
TEST_F(WideView, OnAnEgaKeepsTheCellsAsTheyAre) {
  host.SendAt(1, {kScanEsc});
  RunWideView(Machine(AdapterKind::kEga), TestPicture());
  ASSERT_EQ(host.shown.size(), 1u);
  EXPECT_EQ(host.shown.back().dots, 9);
  EXPECT_EQ(host.shown.back().misc, 0x67);
  EXPECT_EQ(host.shown.back().row_pitch, kWidth);
}

TEST_F(WideView, EachFrameShowsTheScrollPositionAsColumnAndPanning) {
  host.SendAt(703, {kScanEsc});
  RunWideView(Machine(AdapterKind::kVga), TestPicture());
  ASSERT_EQ(host.shown.size(), 703u);
  struct Case {
    int frame;
    std::uint16_t start;
    std::uint8_t shift;
  };
  // The automatic scroll starts at frame 700 with 3 pixels per frame.
  for (const Case& c : {Case{699, 0, 0}, Case{700, 0, 3}, Case{701, 0, 6}, Case{702, 1, 1}, Case{703, 1, 4}}) {
    const LatchedFrame& l = host.shown[c.frame - 1].latched;
    EXPECT_EQ(l.start_address, c.start) << "frame " << c.frame;
    EXPECT_EQ(l.panning_shift, c.shift) << "frame " << c.frame;
  }
}

// While the picture stands still only its first frame is drawn; every frame
// is still paced by the clock and shown as the one before. Moving draws
// every frame.
TEST_F(WideView, AStillPictureIsDrawnOnceAndTheFramesGoOn) {
  host.SendAt(703, {kScanEsc});
  RunWideView(Machine(AdapterKind::kVga), TestPicture());
  ASSERT_EQ(host.shown.size(), 703u);
  EXPECT_EQ(host.waited_hz.size(), host.shown.size());
  // Frames 1 to 699 stand at position 0: the picture is drawn at the first.
  const auto drawn = [&](int from, int to) {
    return std::count_if(host.shown.begin() + from - 1, host.shown.begin() + to,
                         [](const ScriptedHost::Shown& shown) { return shown.changed; });
  };
  EXPECT_EQ(drawn(2, 699), 0);
  EXPECT_EQ(drawn(700, 703), 4) << "the automatic scroll moves every frame";
}

TEST_F(WideView, ArrowKeysSteerFrameByFrame) {
  Pc& pc = Machine(AdapterKind::kVga);
  // Built by hand rather than through `RunWideView`, so that the scroll state can be read after
  // the run.
  Viewer viewer(pc, TestPicture());
  viewer.SetUp();
  // Keys are numbered by the frames shown before them; the first retrace
  // is the one of Show(0), and frame k of the loop is shown k + 1st.
  host.SendAt(1, {0xE0, kScanRight});  // the grey arrow, held from the start
  // 101 shown frames are `Show(0)` and loop frames 1 to 100, so the release first affects loop
  // frame 101. Esc after 301 frames leaves enough time for the coasting to end.
  host.SendAt(101, {0xE0, kScanRight | kScanBreak});
  host.SendAt(301, {kScanEsc});
  viewer.Show(0);
  viewer.RunFrameLoop();
  viewer.End();

  const ScrollState& s = viewer.State();
  EXPECT_EQ(s.ScrollSpeed, 0);
  EXPECT_EQ(s.UserSteered, 1);
  EXPECT_EQ(s.RightHeld, 0);
  // Frames 1 to 39 accelerate to 20 (1, 1, 2, 2, ... 19, 19, 20), frames 40
  // to 100 keep 20, and from frame 101 the speed coasts down 19, 19, ... 1, 1.
  EXPECT_EQ(s.ScrollPos, 400 + 61 * 20 + 380);
  const LatchedFrame& last = host.shown.back().latched;
  EXPECT_EQ(last.start_address * 8 + last.panning_shift, s.ScrollPos);
}

TEST(Pc, KeysWaitWhileInterruptsAreDisabled) {
  struct Keys : ScanCodeSource {
    // Hands out one new number per call, so the codes seen later tell how often and in what order
    // the machine asked.
    void TakeScanCodes(std::vector<std::uint8_t>& codes) override { codes.push_back(next++); }
    std::uint8_t next = 1;
  } keys;
  GlyphTable font{};
  Pc pc(AdapterKind::kVga, font, HostDevices{nullptr, nullptr, &keys, nullptr});
  std::vector<std::uint8_t> seen;
  pc.SetKeyboardVector([&](std::uint8_t code) { seen.push_back(code); });

  pc.DisableInterrupts();
  // Four status reads make one frame here; reading the port is what moves the emulated display on.
  for (int i = 0; i < 8; ++i) pc.In(kPortInputStatus);  // two frames
  EXPECT_EQ(pc.Vga().FramesScanned(), 2u);
  EXPECT_TRUE(seen.empty());
  pc.EnableInterrupts();
  // The codes of both frames were kept and arrive in order as soon as interrupts are enabled.
  EXPECT_EQ(seen, (std::vector<std::uint8_t>{1, 2}));
}

}  // namespace
}  // namespace wideview
