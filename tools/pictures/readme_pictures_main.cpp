// draw_readme_pictures: the README's pictures of the programs, made from their own
// text screens (cmake --build build --target readme_pictures).
//   draw_readme_pictures OUTPUT_DIR DOOR_DIR BOARD_DIR
// DOOR_DIR holds the built kelvane, the shipped KELVANE.TXT, KELVANE.NFO and
// KELVCFG.HLP and the demo board's KELVANE.CFG; BOARD_DIR is the demo board
// (drive C:). The board is copied first, so the demo board itself is left
// as it is.
//
// The door runs for the demo caller of node 1 with a scripted caller on a
// socket; the pictures are taken from its local screen as a sysop watching
// the node gets it (kelvane.sock), once the screen shows what the step waits
// for and has stopped changing. kelvcfg's colour section is its own screen,
// reached with scripted keys. Each screen is drawn with the console font
// (WIDEVIEW_FONT or Debian's default8x16) as text mode 3 shows it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/console/local_keyboard.h"
#include "platform/testing/screen_watcher.h"
#include "setup/screen_toolkit.h"
#include "setup/setup_program.h"
#include "testsupport/host_files.h"
#include "testsupport/scripted_caller.h"
#include "tools/pictures/screen_picture.h"
#include "wideview/psf_font.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kGuard = std::chrono::seconds(30);
// A screen that has not changed for this long is finished.
constexpr auto kSettled = std::chrono::milliseconds(400);
constexpr auto kPollStep = std::chrono::milliseconds(10);

struct Tool {
  fs::path output_dir;
  fs::path door_dir;
  fs::path board_dir;
  wideview::GlyphTable font{};
};

bool Fail(const std::string& message) {
  std::fprintf(stderr, "draw_readme_pictures: %s\n", message.c_str());
  return false;
}

bool Picture(const Tool& tool, std::span<const std::uint8_t, kelvane::pictures::kScreenBytes> memory,
             const std::string& name) {
  std::string error;
  const fs::path path = tool.output_dir / name;
  if (!kelvane::pictures::WriteScreenPicture(memory, tool.font, path.string(), error)) return Fail(error);
  std::printf("draw_readme_pictures: %s\n", path.c_str());
  return true;
}

bool ScreenShows(const platform::TextScreen& screen, const std::string& text) {
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    if (screen.RowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

// Reads the watched screen until it shows `text` and has settled.
bool WaitForScreen(platform::testing::ScreenWatcher& watcher, testsupport::ScriptedCaller& caller,
                   const std::string& text) {
  const Clock::time_point deadline = Clock::now() + kGuard;
  std::size_t messages = watcher.types().size();
  Clock::time_point last_change = Clock::now();
  while (Clock::now() < deadline) {
    caller.Poll();  // the door never waits on a full connection
    if (!watcher.ReadAvailable()) return Fail("the door ended before its screen showed \"" + text + "\"");
    if (watcher.types().size() != messages) {
      messages = watcher.types().size();
      last_change = Clock::now();
    }
    if (ScreenShows(watcher.screen(), text) && Clock::now() - last_change >= kSettled) return true;
    std::this_thread::sleep_for(kPollStep);
  }
  return Fail("the door's screen never showed \"" + text + "\"");
}

// Directories and plain files only: a socket left by a door that was
// killed on the demo board is no part of it.
bool CopyBoard(const Tool& tool, const fs::path& copy) {
  std::error_code error;
  for (const char* part : {"RA", "FILES", "TEMP"}) {
    const fs::path from = tool.board_dir / part;
    fs::create_directories(copy / part, error);
    for (fs::recursive_directory_iterator it(from, error), end; !error && it != end; it.increment(error)) {
      const fs::path to = copy / part / fs::relative(it->path(), from);
      if (it->is_directory()) {
        fs::create_directories(to, error);
      } else if (it->is_regular_file()) {
        fs::copy_file(it->path(), to, error);
      }
    }
    if (error) return Fail("cannot copy the demo board: " + error.message());
  }
  return true;
}

// A step of the caller's session: the keys, the text the screen then shows,
// and the picture taken of it (none when empty).
struct DoorStep {
  std::string keys;
  std::string shows;
  std::string picture;
};

bool DoorPictures(const Tool& tool) {
  testsupport::ScratchDir board{"readme-pictures"};
  if (!CopyBoard(tool, board.path())) return false;

  testsupport::ScriptedCaller caller;
  testsupport::DoorProcessOptions options;
  options.program = (tool.door_dir / "kelvane").string();
  options.args = {"/M1", "/LIST", "/H" + std::to_string(caller.door_fd())};
  options.working_dir = tool.door_dir.string();
  options.set_env = {
      {"KELVANE_DRIVE_C", board.path().string()}, {"RA", "C:\\RA"}, {"TEMP", "C:\\TEMP"}, {"KELVANE_CONSOLE", "none"}};
  options.keep_fd = caller.door_fd();
  testsupport::DoorProcess door;
  if (!door.Start(options)) return Fail("cannot start " + options.program);
  caller.CloseDoorEnd();
  if (!caller.WaitForScreenText("QUIT")) return Fail("the door did not start: " + door.StandardError());

  const fs::path socket = board.path() / "RA" / "NODE1" / "kelvane.sock";
  platform::testing::ScreenWatcher watcher(socket.string());
  if (!watcher.ok()) return Fail("cannot watch the door on " + socket.string());

  const std::vector<DoorStep> steps = {
      {"", "QUIT", "list-screen.png"},
      {"a", "Text library", "area-list.png"},
      {"\x1b", "README.TXT", ""},
      // VIEW, Down to DEMO.ZIP, Enter; Q leaves the listing, and Q from
      // VIEW quits.
      {"v\x1b[B\r", "Orgsize", "archive-listing.png"},
      {"q", "Info-ZIP", ""},
  };
  for (const DoorStep& step : steps) {
    caller.Send(step.keys);
    if (!WaitForScreen(watcher, caller, step.shows)) return false;
    if (!step.picture.empty() && !Picture(tool, watcher.screen().Memory(), step.picture)) return false;
  }
  caller.Send("q");
  const std::optional<int> code = door.Wait(caller);
  if (code != 0) return Fail("the door ended with " + std::to_string(code.value_or(-1)) + ": " + door.StandardError());
  return true;
}

// Keys for kelvcfg, and the pictures to take when it waits for the next
// one: the screen is then drawn and still.
class ScriptedKeyboard final : public platform::LocalKeyboard {
 public:
  struct Step {
    platform::BiosKey key{};
    std::function<void()> picture;  // taken in place of a key when set
  };
  explicit ScriptedKeyboard(std::vector<Step> steps) : steps_(std::move(steps)) {}
  bool InputEnded() const override { return next_ >= steps_.size(); }

 protected:
  bool KeyReady() override {
    while (next_ < steps_.size() && steps_[next_].picture) steps_[next_++].picture();
    return next_ < steps_.size();
  }
  platform::BiosKey NextKey() override {
    if (!KeyReady()) return platform::KeyForCharacter(27);
    return steps_[next_++].key;
  }

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
};

bool SetupPictures(const Tool& tool) {
  testsupport::ScratchDir dir{"readme-pictures-kelvcfg"};
  platform::TextScreen screen;
  bool written = true;
  const auto enter = platform::KeyForCharacter(13);
  const auto down = platform::ExtendedKey(platform::scan::kDown);
  ScriptedKeyboard keyboard({
      {enter, {}},  // the opening screen
      {enter, {}},  // "No configurationfile found, created a new one !"
      {down, {}},
      {enter, {}},  // Lightbar, status colors and locations
      {{}, [&] { written = Picture(tool, screen.Memory(), "kelvcfg-colours.png") && written; }},
  });
  kelvcfg::ScreenToolkit ui(screen, keyboard, {}, (tool.door_dir / "KELVCFG.HLP").string());
  kelvcfg::SetupOptions options;
  options.ra = "C:\\RA";
  options.config_file = (dir.path() / "KELVANE.CFG").string();
  const kelvcfg::SetupOutcome outcome = kelvcfg::RunSetup(ui, options);
  if (outcome.exit_code != 0) return Fail("kelvcfg: " + outcome.error_message);
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: draw_readme_pictures OUTPUT_DIR DOOR_DIR BOARD_DIR\n");
    return 2;
  }
  Tool tool{argv[1], argv[2], argv[3]};
  std::string error;
  const std::optional<wideview::GlyphTable> font =
      wideview::LoadConsoleFont(wideview::ConsoleFontPath(std::getenv(wideview::kFontVariable)), error);
  if (!font) return Fail(error), 1;
  tool.font = *font;
  fs::create_directories(tool.output_dir);
  return DoorPictures(tool) && SetupPictures(tool) ? 0 : 1;
}
