// Runs the built program itself, for the paths that end before any frame.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <string>

#include "wideview/messages.h"

namespace wideview {
namespace {

// What a finished command left behind. The exit code stays -1 when the pipe could not be opened,
// and is also -1 when the command did not exit normally, so neither case can pass for a real exit
// code.
struct Outcome {
  std::string output;
  int exit_code = -1;
};

// Runs `command` through the shell and collects what it writes to stdout.
Outcome RunCommand(const std::string& command) {
  Outcome run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
  // `pclose` waits for the command and returns a wait status, from which the exit code has to be
  // extracted.
  const int status = pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

const std::string kProgram = std::string(KELVANE_BINARY_DIR) + "/bin/wideview";

TEST(WideviewProgram, WithoutADisplayPrintsTheMessageAndTheCreditsAndEndsWithZero) {
  // Naming x11 keeps the console driver from being tried, and without the display variables x11
  // has nothing to connect to.
  const Outcome run = RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 " + kProgram + " 2>/dev/null");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, std::string(kAdapterMessage) + std::string(kCredits));
}

TEST(WideviewProgram, WithoutItsFontSaysWhichFileIsMissing) {
  // The offscreen driver opens a window without a display, which takes the program as far as
  // loading the font. The order of the redirections matters: stderr goes to the pipe first, then
  // stdout is discarded, so `output` holds the error text.
  const Outcome run =
      RunCommand("SDL_VIDEODRIVER=offscreen WIDEVIEW_FONT=/nonexistent/font.psf.gz " + kProgram + " 2>&1 >/dev/null");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.output.find("cannot open the console font /nonexistent/font.psf.gz: No such file or directory"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("WIDEVIEW_FONT"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace wideview
