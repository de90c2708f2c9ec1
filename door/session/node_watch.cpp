#include "door/session/node_watch.h"

#include <memory>

#include "door/session/door_exit.h"
#include "door/session/door_log.h"
#include "platform/descriptor.h"
#include "platform/dos_path.h"
#include "platform/screen_share_server.h"

namespace kelvane {

namespace {

// The sysop's keys from the terminal the door was given, then the watchers'.
class SysopKeyboard final : public platform::LocalKeyboard {
 public:
  // The console may be null; neither object is owned, and both must outlive this one.
  SysopKeyboard(platform::LocalKeyboard* console, platform::ScreenShareServer& watchers)
      : console_(console), watchers_(watchers) {}

  // Watchers come and go; whether keys can still come is the console's say.
  bool InputEnded() const override { return console_ == nullptr || console_->InputEnded(); }
  // A child program gets the console's terminal; the watchers keep theirs.
  // What they typed meanwhile is dropped with what was typed at the console.
  void Suspend() override {
    if (console_ != nullptr) console_->Suspend();
  }
  void Resume() override {
    if (console_ != nullptr) console_->Resume();
    watchers_.DropKeys();
  }

 protected:
  bool KeyReady() override {
    if (console_ != nullptr && console_->KeyWaiting()) return true;
    watchers_.ReadKeys();
    return watchers_.KeyWaiting();
  }
  // Asks in the same order as KeyReady, the console before the watchers, so a console key is taken
  // first when both have one.
  platform::BiosKey NextKey() override {
    if (console_ != nullptr && console_->KeyWaiting()) return console_->ReadBiosKey();
    if (watchers_.KeyWaiting()) return watchers_.TakeKey();
    return console_ != nullptr ? console_->ReadBiosKey() : watchers_.TakeKey();
  }

 private:
  platform::LocalKeyboard* console_;
  platform::ScreenShareServer& watchers_;
};

struct NodeWatch {
  // Declared before the keyboard, so it is destroyed after it: the keyboard holds a reference to
  // the server.
  std::unique_ptr<platform::ScreenShareServer> server;
  std::unique_ptr<SysopKeyboard> keyboard;
};

// A node nobody can watch: a line on standard error (unless that is the
// caller's line) and in the door's log.
void ReportWatchProblem(DoorSession& door, const std::string& line) {
  LogLine(door, line);
  if (door.host.log_fd < 0) return;
  platform::WriteAll(door.host.log_fd, "kelvane: " + line + "\n");
}

// Closes the server but keeps both objects, because door.host.keyboard still points at the merged
// keyboard.
void CloseNodeWatch(DoorSession& door) {
  NodeWatch& watch = door.State<NodeWatch>();
  if (watch.server) watch.server->Close();
}

}  // namespace

std::string WatchSocketPath(std::string_view session_dir) {
  // Nothing is put between the two parts, so session_dir must end in its separator.
  return std::string(session_dir) + std::string(kWatchSocketName);
}

void OpenNodeWatch(DoorSession& door) {
  NodeWatch& watch = door.State<NodeWatch>();
  if (watch.server) return;
  // Without RA the session directory is the root of the file system; no
  // door puts its socket there.
  if (door.paths.SessionDir.empty() || door.paths.SessionDir == "\\") return;

  const std::string dos_path = WatchSocketPath(door.paths.SessionDir);
  const platform::ResolvedPath resolved =
      platform::ResolveDosPath(door.paths.drives, dos_path, platform::PathUse::kCreate);
  if (!resolved.ok()) {
    ReportWatchProblem(door, "nobody can watch this node: the session directory " +
                                 platform::ShownPath(door.paths.SessionDir) + " is not there");
    return;
  }
  platform::ScreenShareOptions options;
  TimeCounters* time = &door.time;
  options.ticks = [time] { return time->elapsed_ticks.load(); };
  auto server = std::make_unique<platform::ScreenShareServer>(door.screen, std::move(options));
  std::string error;
  if (!server->Listen(resolved.host_path, &error)) {
    ReportWatchProblem(door, "nobody can watch this node: " + error);
    return;
  }
  watch.server = std::move(server);
  watch.keyboard = std::make_unique<SysopKeyboard>(door.host.keyboard, *watch.server);
  door.host.keyboard = watch.keyboard.get();
  AddExitStep(door, CloseNodeWatch);
}

void ServeNodeWatchers(DoorSession& door) {
  NodeWatch& watch = door.State<NodeWatch>();
  if (watch.server) watch.server->Serve();
}

std::size_t NodeWatcherCount(DoorSession& door) {
  NodeWatch& watch = door.State<NodeWatch>();
  return watch.server ? watch.server->WatcherCount() : 0;
}

}  // namespace kelvane
