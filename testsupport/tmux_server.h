// A tmux server of a test's own, for tests of the programs in a real
// terminal: sessions of a fixed size run a shell command, keys go in with
// send-keys, and what a pane shows comes back with capture-pane.
//
// The server's socket lives in a scratch directory of the test, so parallel
// runs never share sessions, and the server is killed when the object goes.
// Waits poll the pane a bounded number of short times and end as soon as
// the awaited text is shown, so a slow machine only takes longer.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct CommandResult {
  int status = -1;  // the exit status, -1 when it could not run or was killed
  std::string output;
};

// Runs a program (looked up in PATH) with its standard output captured.
CommandResult RunCommand(const std::vector<std::string>& argv);

class TmuxServer {
 public:
  static constexpr int kTries = 400;
  static constexpr std::chrono::milliseconds kTryDelay{50};

  // The socket goes into `dir`, which must outlive the server.
  explicit TmuxServer(const std::filesystem::path& dir);
  ~TmuxServer();
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;

  static bool Available();

  CommandResult Run(std::vector<std::string> args);
  // A detached session `name` of columns x rows running `command` in a shell.
  bool NewSession(const std::string& name, const std::string& command, int columns = 80, int rows = 25);
  // What the pane shows; with_colours keeps the colour sequences.
  std::string Capture(const std::string& name, bool with_colours = false);
  bool SendKeys(const std::string& name, std::vector<std::string> keys);
  // The terminal device of the session's pane (/dev/pts/N).
  std::string PaneTty(const std::string& name);
  // Polls until the pane shows `text`; the pane as last seen in the failure.
  bool ShowsSoon(const std::string& name, const std::string& text, std::string* last = nullptr);
  // Polls until `done` holds.
  static bool Soon(const std::function<bool()>& done);

 private:
  std::string socket_;
  bool started_ = false;
};

}  // namespace testsupport
