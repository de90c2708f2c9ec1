// kvsoak: the door attacked from outside, as a long check (tools/soak.sh).
//
// On a board written by the fixture writers it runs the real door again and
// again and checks every exit code and every EXITINFO.BBS and TAGLIST.RA the
// door leaves:
//   hangup   the caller hangs up after every k bytes of a scripted session
//            (tagging, paging, the tag list, quitting): 101 and the files
//            whole, or the session's own end when it came first;
//   kill     kill -9 at random moments of the write-back of sessions that
//            quit (from the moment its first temporary file appears): each
//            file the old or the new one, never torn; temporary files left
//            by a kill are counted and must be gone after the next start;
//   stall    a caller who stops reading (TCP with small buffers) while the
//            door pages for it, with one minute left (time scale 20): 104
//            within the limit and a few seconds, the minutes stopped there;
//   nodes    N doors at once on one board, one node each, each a caller who
//            pages and quits: 0, the files whole; the peak memory of each.
// It prints a table and ends with 1 when any check failed.
//   kvsoak KELVANE [--doors N] [--kills N] [--stalls N] [--hangups N]
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/board_builder.h"
#include "testsupport/host_files.h"
#include "testsupport/scripted_caller.h"
#include "testsupport/session_writer.h"

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::ScriptedCaller;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kLanguage =
    "; texts 1 to 15: no idle tips\r\nChat\r\nNo room\r\nNo areas\r\nNo groups\r\nHelp\r\nNothing tagged\r\n"
    "Tags\r\nViewer\r\nKeyword?\r\nAll areas scanned\r\nNothing found\r\nDate?\r\nGoodbye\r\n14\r\n15\r\n";

// The caller's keys: tag the first two files, page on and back, look at the
// tag list, quit.
constexpr std::string_view kSessionKeys =
    "f\r\r\x1b[C"
    "mmb"
    "t\r"
    "q";

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Result {
  std::string check{};
  int runs = 0;
  int failed = 0;
  std::string notes{};
  std::vector<std::string> failures{};

  void Fail(const std::string& why) {
    ++failed;
    if (failures.size() < 5) failures.push_back(why);
  }
};

class Board {
 public:
  Board(const fs::path& kelvane, int nodes) : board_(scratch_.path()) {
    std::vector<testsupport::FileSpec> files;
    for (int i = 0; i < 60; ++i) {
      testsupport::FileSpec file;
      file.name = "FILE" + std::to_string(i) + ".ZIP";
      file.size = 2048 * (i + 1);
      file.description = {"File " + std::to_string(i) + " of the soak board", "with a second line"};
      files.push_back(file);
    }
    testsupport::GroupSpec group;
    group.name = "General files";
    board_.AddGroup(group);
    testsupport::AreaSpec area;
    area.name = "Uploads";
    board_.AddArea(area, files);
    for (int node = 1; node <= nodes; ++node) {
      board_.SetExitInfo(exit_info_, node);
      board_.SetTagList({testsupport::TagSpecFor(files[10], 1, 11)}, node);
    }
    doors_ = scratch_.path() / "DOORS";
    board_.SetConfig(doors_ / "KELVANE.CFG", board_.MatchingConfig());
    board_.Write();
    testsupport::WriteHostFile(doors_ / "KELVANE.TXT", kLanguage);
    program_ = testsupport::CopyProgram(kelvane, doors_);
    exit_info_bytes_ = testsupport::EncodeExitInfo(exit_info_);
    for (int node = 1; node <= nodes; ++node) tag_list_bytes_[node] = Read(SessionDir(node) / "TAGLIST.RA");
  }

  fs::path SessionDir(int node) const { return board_.SessionHostDir(node); }
  const Bytes& WrittenExitInfo() const { return exit_info_bytes_; }
  const Bytes& WrittenTagList(int node) { return tag_list_bytes_[node]; }

  // Puts the node's files back as the BBS wrote them.
  void Reset(int node, std::uint16_t minutes_left = 45) {
    testsupport::ExitInfoSpec info = exit_info_;
    info.minutes_left = minutes_left;
    testsupport::WriteHostFile(SessionDir(node) / "EXITINFO.BBS", testsupport::EncodeExitInfo(info));
    testsupport::WriteHostFile(SessionDir(node) / "TAGLIST.RA", tag_list_bytes_[node]);
  }

  testsupport::DoorProcessOptions Options(int node, std::vector<std::string> args, const char* time_scale = "50") {
    testsupport::DoorProcessOptions options;
    options.program = program_.string();
    options.args = std::move(args);
    options.args.push_back("/M" + std::to_string(node));
    options.working_dir = doors_.string();
    options.set_env = board_.Environment();
    options.set_env.emplace_back("KELVANE_CONSOLE", "none");
    options.set_env.emplace_back("KELVANE_TIME_SCALE", time_scale);
    return options;
  }

  static Bytes Read(const fs::path& path) {
    std::error_code missing;
    if (!fs::exists(path, missing)) return {};
    return testsupport::ReadHostFile(path);
  }

 private:
  testsupport::ScratchDir scratch_{"kvsoak"};
  testsupport::BoardBuilder board_;
  testsupport::ExitInfoSpec exit_info_{};
  fs::path doors_;
  fs::path program_;
  Bytes exit_info_bytes_;
  std::map<int, Bytes> tag_list_bytes_;
};

// The door's fields of EXITINFO.BBS (minutes, allowance, area and group)
// may change; every other byte is the BBS's and must come back as written.
bool ExitInfoWhole(const Bytes& back, const Bytes& written, std::string& why) {
  if (back.size() != testsupport::kExitInfoSize) {
    why = "EXITINFO.BBS of " + std::to_string(back.size()) + " bytes";
    return false;
  }
  const std::vector<std::pair<std::size_t, std::size_t>> door_fields = {
      {721, 2}, {1196, 2}, {1199, 2}, {1293, 2}, {1305, 2}};
  for (std::size_t i = 0; i < back.size(); ++i) {
    bool door_field = false;
    for (const auto& [offset, width] : door_fields) door_field = door_field || (i >= offset && i < offset + width);
    if (!door_field && back[i] != written[i]) {
      why = "EXITINFO.BBS byte " + std::to_string(i) + " changed";
      return false;
    }
  }
  return true;
}

bool TagListWhole(const Bytes& back, std::string& why) {
  if (back.size() % testsupport::kTagEntrySize != 0) {
    why = "TAGLIST.RA of " + std::to_string(back.size()) + " bytes";
    return false;
  }
  return true;
}

int TemporaryFiles(const fs::path& dir) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(".EXITINFO.BBS.", 0) == 0 || name.rfind(".TAGLIST.RA.", 0) == 0) ++count;
  }
  return count;
}

// One scripted session on node 1 that hangs up once the door has sent
// `hang_up_after` bytes (never when 0); the exit code, and the bytes sent.
std::optional<int> Session(Board& board, std::size_t hang_up_after, std::size_t& sent) {
  ScriptedCaller caller;
  testsupport::DoorProcess door;
  testsupport::DoorProcessOptions options = board.Options(1, {"/LIST"});
  options.args.push_back("/H" + std::to_string(caller.door_fd()));
  options.keep_fd = caller.door_fd();
  if (!door.Start(options)) return std::nullopt;
  caller.CloseDoorEnd();
  caller.Send(kSessionKeys);
  if (hang_up_after > 0) {
    caller.ReadUpTo(hang_up_after);
    if (!caller.closed_by_door()) caller.HangUp();
  }
  const std::optional<int> code = hang_up_after > 0 ? door.Wait() : door.Wait(caller);
  sent = caller.received().size();
  return code;
}

Result HangUps(Board& board, int runs) {
  Result result{"hang-up after every k bytes"};
  std::size_t total = 0;
  board.Reset(1);
  const std::optional<int> whole = Session(board, 0, total);
  if (whole != 0 || total == 0) {
    result.Fail("the whole session ended " + (whole ? std::to_string(*whole) : std::string("by a signal")));
    return result;
  }
  std::map<int, int> codes;
  for (int run = 1; run <= runs; ++run) {
    board.Reset(1);
    const std::size_t k = total * static_cast<std::size_t>(run) / static_cast<std::size_t>(runs + 1);
    std::size_t sent = 0;
    const std::optional<int> code = Session(board, std::max<std::size_t>(k, 1), sent);
    ++result.runs;
    ++codes[code.value_or(-1)];
    std::string why;
    if (code != 101 && code != 0) {
      result.Fail("k=" + std::to_string(k) + ": exit " + (code ? std::to_string(*code) : std::string("signal")));
    } else if (!ExitInfoWhole(Board::Read(board.SessionDir(1) / "EXITINFO.BBS"), board.WrittenExitInfo(), why) ||
               !TagListWhole(Board::Read(board.SessionDir(1) / "TAGLIST.RA"), why)) {
      result.Fail("k=" + std::to_string(k) + ": " + why);
    } else if (code == 101 && Board::Read(board.SessionDir(1) / "TAGLIST.RA") != board.WrittenTagList(1)) {
      result.Fail("k=" + std::to_string(k) + ": a hang-up changed TAGLIST.RA");
    }
  }
  result.notes = "session " + std::to_string(total) + " bytes; exit codes:";
  for (const auto& [code, count] : codes) result.notes += " " + std::to_string(code) + " x" + std::to_string(count);
  return result;
}

// Waits until the door begins to write a file back (a temporary file
// appears in the node's directory) or ends; true at the first.
bool WaitForWriteBack(int watch_fd, ScriptedCaller& caller, Clock::time_point give_up) {
  alignas(inotify_event) char events[4096];
  while (Clock::now() < give_up && !caller.closed_by_door()) {
    pollfd fd{watch_fd, POLLIN, 0};
    caller.Poll();
    if (poll(&fd, 1, 1) <= 0) continue;
    const ssize_t got = ::read(watch_fd, events, sizeof events);
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->len > 0 && event->name[0] == '.') return true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return false;
}

Result Kills(Board& board, int runs) {
  Result result{"kill -9 during the write-back"};
  std::mt19937 random(15);
  // From the moment the first temporary file appears: the tag list and
  // EXITINFO.BBS are written, flushed and renamed within about that long.
  std::uniform_int_distribution<int> delay_us(0, 3000);
  int left = 0;
  int cleaned = 0;
  int missed = 0;
  for (int run = 1; run <= runs; ++run) {
    board.Reset(1);
    const int watch_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch_fd < 0 || inotify_add_watch(watch_fd, board.SessionDir(1).c_str(), IN_CREATE) < 0) {
      result.Fail("inotify: " + std::string(std::strerror(errno)));
      if (watch_fd >= 0) ::close(watch_fd);
      return result;
    }
    ScriptedCaller caller;
    testsupport::DoorProcess door;
    testsupport::DoorProcessOptions options = board.Options(1, {"/LIST"});
    options.args.push_back("/H" + std::to_string(caller.door_fd()));
    options.keep_fd = caller.door_fd();
    if (!door.Start(options)) {
      ::close(watch_fd);
      result.Fail("not started");
      continue;
    }
    caller.CloseDoorEnd();
    caller.Send(kSessionKeys);
    if (WaitForWriteBack(watch_fd, caller, Clock::now() + std::chrono::seconds(20))) {
      std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
      if (door.pid() > 0) kill(door.pid(), SIGKILL);
    } else {
      ++missed;
    }
    ::close(watch_fd);
    door.Wait(caller);
    ++result.runs;
    std::string why;
    const Bytes exit_info = Board::Read(board.SessionDir(1) / "EXITINFO.BBS");
    const Bytes tags = Board::Read(board.SessionDir(1) / "TAGLIST.RA");
    if (!ExitInfoWhole(exit_info, board.WrittenExitInfo(), why) || !TagListWhole(tags, why)) {
      result.Fail("run " + std::to_string(run) + ": " + why);
      continue;
    }
    if (TemporaryFiles(board.SessionDir(1)) > 0) {
      ++left;
      // The next start of the door on the node removes them.
      std::size_t ignored = 0;
      Session(board, 1, ignored);
      if (TemporaryFiles(board.SessionDir(1)) == 0) {
        ++cleaned;
      } else {
        result.Fail("run " + std::to_string(run) + ": temporary files still there after the next start");
      }
    }
  }
  result.notes = "kills 0-3 ms after the write-back began; " + std::to_string(left) +
                 " left temporary files, all gone after the next start: " + std::to_string(cleaned) +
                 (missed > 0 ? "; no write-back seen " + std::to_string(missed) : "");
  return result;
}

Result Stalls(Board& board, int runs) {
  Result result{"stalled caller at the time limit"};
  // One door minute at time scale 20: 1021 ticks of 1/18.2 s, 20 times sooner.
  const double limit = 1021 / (1193182.0 / 65536.0) / 20;
  double slowest = 0;
  for (int run = 1; run <= runs; ++run) {
    board.Reset(1, /*minutes_left=*/1);
    ScriptedCaller caller(testsupport::CallerConnection::kTcpWithSmallBuffers);
    testsupport::DoorProcess door;
    testsupport::DoorProcessOptions options = board.Options(1, {"/LIST"}, "20");
    options.args.push_back("/H" + std::to_string(caller.door_fd()));
    options.keep_fd = caller.door_fd();
    const Clock::time_point start = Clock::now();
    if (!door.Start(options)) {
      result.Fail("not started");
      continue;
    }
    caller.CloseDoorEnd();
    // Pages forward and back, again and again, and never reads.
    std::string keys;
    for (int i = 0; i < 2000; ++i) keys += "mb";
    caller.Send(keys);
    const std::optional<int> code = door.Wait();
    const double took = SecondsSince(start);
    slowest = std::max(slowest, took);
    ++result.runs;
    const Bytes back = Board::Read(board.SessionDir(1) / "EXITINFO.BBS");
    std::string why;
    if (code != 104) {
      result.Fail("exit " + (code ? std::to_string(*code) : std::string("signal or guard time")));
    } else if (took > limit + 5) {
      result.Fail("ended after " + std::to_string(took) + " s");
    } else if (!ExitInfoWhole(back, board.WrittenExitInfo(), why)) {
      result.Fail(why);
    } else if (testsupport::GetU16(back, 721) != board.WrittenExitInfo()[721] + 1 ||
               testsupport::GetU16(back, 1293) != 0) {
      result.Fail("minutes used " + std::to_string(testsupport::GetU16(back, 721)) + ", left " +
                  std::to_string(testsupport::GetU16(back, 1293)));
    }
  }
  char notes[160];
  std::snprintf(notes, sizeof notes, "limit %.1f s; slowest end after %.1f s; minutes stopped at the limit", limit,
                slowest);
  result.notes = notes;
  return result;
}

Result Nodes(Board& board, int doors) {
  Result result{std::to_string(doors) + " doors at once"};
  struct Node {
    std::unique_ptr<ScriptedCaller> caller;
    std::unique_ptr<testsupport::DoorProcess> door;
  };
  std::vector<Node> nodes(static_cast<std::size_t>(doors));
  const Clock::time_point start = Clock::now();
  for (int n = 1; n <= doors; ++n) {
    board.Reset(n);
    Node& node = nodes[static_cast<std::size_t>(n - 1)];
    node.caller = std::make_unique<ScriptedCaller>();
    node.door = std::make_unique<testsupport::DoorProcess>();
    testsupport::DoorProcessOptions options = board.Options(n, {"/LIST"});
    options.args.push_back("/H" + std::to_string(node.caller->door_fd()));
    options.keep_fd = node.caller->door_fd();
    if (!node.door->Start(options)) result.Fail("node " + std::to_string(n) + " not started");
    node.caller->CloseDoorEnd();
    node.caller->Send(kSessionKeys);
  }
  long smallest_kb = 0;
  long largest_kb = 0;
  for (int n = 1; n <= doors; ++n) {
    Node& node = nodes[static_cast<std::size_t>(n - 1)];
    const std::optional<int> code = node.door->Wait(*node.caller, 60000);
    ++result.runs;
    const long kb = node.door->peak_rss_kb();
    smallest_kb = smallest_kb == 0 ? kb : std::min(smallest_kb, kb);
    largest_kb = std::max(largest_kb, kb);
    std::string why;
    if (code != 0) {
      result.Fail("node " + std::to_string(n) + ": exit " + (code ? std::to_string(*code) : std::string("signal")));
    } else if (!ExitInfoWhole(Board::Read(board.SessionDir(n) / "EXITINFO.BBS"), board.WrittenExitInfo(), why) ||
               !TagListWhole(Board::Read(board.SessionDir(n) / "TAGLIST.RA"), why)) {
      result.Fail("node " + std::to_string(n) + ": " + why);
    }
  }
  char notes[160];
  std::snprintf(notes, sizeof notes, "all done after %.1f s; peak memory %.1f-%.1f MB a door", SecondsSince(start),
                smallest_kb / 1024.0, largest_kb / 1024.0);
  result.notes = notes;
  return result;
}

int ArgValue(int argc, char** argv, const char* name, int fallback) {
  for (int i = 2; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return std::max(1, std::atoi(argv[i + 1]));
  }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s KELVANE [--doors N] [--kills N] [--stalls N] [--hangups N]\n", argv[0]);
    return 2;
  }
  const fs::path kelvane = fs::absolute(argv[1]);
  const int doors = ArgValue(argc, argv, "--doors", 250);
  Board board(kelvane, doors);
  const Clock::time_point start = Clock::now();
  std::vector<Result> results;
  results.push_back(HangUps(board, ArgValue(argc, argv, "--hangups", 60)));
  results.push_back(Kills(board, ArgValue(argc, argv, "--kills", 150)));
  results.push_back(Stalls(board, ArgValue(argc, argv, "--stalls", 3)));
  results.push_back(Nodes(board, doors));

  bool failed = false;
  std::printf("\n%-34s %6s %6s %6s  %s\n", "check", "runs", "ok", "failed", "notes");
  for (const Result& result : results) {
    std::printf("%-34s %6d %6d %6d  %s\n", result.check.c_str(), result.runs, result.runs - result.failed,
                result.failed, result.notes.c_str());
    for (const std::string& why : result.failures) std::printf("    %s\n", why.c_str());
    failed = failed || result.failed > 0;
  }
  std::printf("(%.0f s in all)\n", SecondsSince(start));
  return failed ? 1 : 0;
}
