// kelvcfg: the sysop's editor for the door's configuration file KELVANE.CFG
// in the current directory.
//
// It runs full-screen in the terminal it is started in (standard input and
// output must be that terminal), reads its help file KELVCFG.HLP from the
// current directory and takes no parameters. Every way out of its main menu
// writes KELVANE.CFG. It ends with exit code 0, or with the DOS error number
// after a failed read or write, reported on standard error.
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/console/terminal_keyboard.h"
#include "platform/console/terminal_renderer.h"
#include "platform/descriptor.h"
#include "platform/drive_map.h"
#include "platform/stop_signals.h"
#include "platform/text_screen.h"
#include "setup/screen_toolkit.h"
#include "setup/setup_program.h"

namespace {

// How long one wait for a key lasts at most, so that a changed terminal size
// is shown soon.
constexpr int kKeyWaitMs = 250;

// A hang-up or a request to stop ends the input: the screens unwind as on
// Esc and the record is saved on the normal way out.
void WaitForKey(platform::TerminalRenderer& renderer, platform::TerminalKeyboard& keyboard) {
  if (platform::StopRequested()) {
    keyboard.Close();
    return;
  }
  renderer.Refresh();
  int timeout_ms = kKeyWaitMs;
  if (const auto escape = keyboard.TimeToEscapeTimeout()) timeout_ms = static_cast<int>(escape->count());
  platform::WaitForInput({keyboard.Fd()}, timeout_ms);
}

}  // namespace

int main() {
  if (!platform::IsTerminal(platform::kStandardInput) || !platform::IsTerminal(platform::kStandardOutput)) {
    std::fprintf(stderr,
                 "kelvcfg: this is a full-screen program: run it in a terminal, with its input and output "
                 "not redirected.\n");
    return 1;
  }

  platform::CatchStopSignals();
  // The drive mapping is read once, here, and holds for the whole run.
  const platform::DriveMap drives = platform::DriveMap::FromProcessEnvironment();
  platform::UseDrives(drives);

  platform::TextScreen screen;
  platform::TerminalKeyboard keyboard(platform::kStandardInput);
  platform::TerminalRenderer renderer(screen);
  if (!renderer.Open(platform::kStandardOutput)) {
    keyboard.Close();
    std::fprintf(stderr, "kelvcfg: %s\n", renderer.Error().c_str());
    return 1;
  }

  kelvcfg::ToolkitHooks hooks;
  hooks.wait_for_key = [&] { WaitForKey(renderer, keyboard); };
  hooks.pause = [&](std::chrono::milliseconds duration) {
    renderer.Refresh();
    std::this_thread::sleep_for(duration);
  };
  kelvcfg::ScreenToolkit ui(screen, keyboard, hooks);

  kelvcfg::SetupOptions options;
  options.drives = drives;
  // The BBS's system directory: RA, else ELEBBS (EleBBS sets only its own).
  for (const char* variable : {"RA", "ELEBBS"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
      options.ra = value;
      break;
    }
  }
  const kelvcfg::SetupOutcome outcome = kelvcfg::RunSetup(ui, options);

  renderer.Refresh();
  renderer.Close();
  keyboard.Close();
  if (outcome.exit_code != 0) std::fprintf(stderr, "kelvcfg: %s\n", outcome.error_message.c_str());
  return outcome.exit_code;
}
