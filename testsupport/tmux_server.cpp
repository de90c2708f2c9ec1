/*
 * Drives tmux by running its command-line client once per request. The session calls build
 * arguments, Run puts the server's own socket in front, and RunCommand forks, collects the output
 * and returns the exit status; the waits repeat a check until it holds or the tries run out.
 */
#include "testsupport/tmux_server.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "testsupport/host_files.h"

namespace testsupport {

CommandResult RunCommand(const std::vector<std::string>& argv) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const pid_t child = fork();
  if (child < 0) return {};
  if (child == 0) {
    unsetenv("TMUX");  // also when the tests themselves run inside tmux
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails; _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  // While the parent holds a write end open, the read below never meets end of file.
  close(pipe_fds[1]);
  CommandResult result;
  // Reading comes before waitpid, since a child that fills the pipe blocks until someone drains
  // it.
  result.output = ReadToEnd(pipe_fds[0]);
  close(pipe_fds[0]);
  int status = 0;
  if (waitpid(child, &status, 0) == child && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

TmuxServer::TmuxServer(const std::filesystem::path& dir) : socket_((dir / "tmux.socket").string()) {}

TmuxServer::~TmuxServer() {
  if (started_) Run({"kill-server"});
}

bool TmuxServer::Available() {
  return RunCommand({"tmux", "-V"}).status == 0;
}

CommandResult TmuxServer::Run(std::vector<std::string> args) {
  // The empty configuration keeps the user's own tmux settings out of the session.
  args.insert(args.begin(), {"tmux", "-S", socket_, "-f", "/dev/null"});
  return RunCommand(args);
}

bool TmuxServer::NewSession(const std::string& name, const std::string& command, int columns, int rows) {
  const bool made =
      Run({"new-session", "-d", "-x", std::to_string(columns), "-y", std::to_string(rows), "-s", name, command})
          .status == 0;
  // Stays true once a session was made, so a later failure doesn't stop the destructor from
  // killing the server.
  started_ = started_ || made;
  return made;
}

std::string TmuxServer::Capture(const std::string& name, bool with_colours) {
  std::vector<std::string> args = {"capture-pane", "-p", "-t", name};
  if (with_colours) args.push_back("-e");
  return Run(args).output;
}

bool TmuxServer::SendKeys(const std::string& name, std::vector<std::string> keys) {
  keys.insert(keys.begin(), {"send-keys", "-t", name});
  return Run(keys).status == 0;
}

std::string TmuxServer::PaneTty(const std::string& name) {
  std::string tty = Run({"display-message", "-p", "-t", name, "#{pane_tty}"}).output;
  while (!tty.empty() && (tty.back() == '\n' || tty.back() == '\r')) tty.pop_back();
  return tty;
}

bool TmuxServer::ShowsSoon(const std::string& name, const std::string& text, std::string* last) {
  std::string pane;
  const bool shown = Soon([&] {
    pane = Capture(name);
    return pane.find(text) != std::string::npos;
  });
  if (last != nullptr) *last = pane;
  return shown;
}

bool TmuxServer::Soon(const std::function<bool()>& done) {
  // 400 tries with 50 ms pauses give about 20 s, plus the time done itself takes.
  for (int i = 0; i < kTries; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(kTryDelay);
  }
  return false;
}

}  // namespace testsupport
