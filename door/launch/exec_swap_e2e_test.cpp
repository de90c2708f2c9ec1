// The real door binary when the system has no process left for a child:
// run as a user of its own whose process limit (RLIMIT_NPROC) the door and
// its timer's thread fill, with one more process of that user started once
// the door runs. VIEW with the external viewer then finds no process to be
// had, and the door ends through its exit routine.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/board_builder.h"
#include "testsupport/host_files.h"
#include "testsupport/scripted_caller.h"
#include "testsupport/tmux_server.h"

namespace {

namespace fs = std::filesystem;

constexpr char kLanguage[] = "; texts\r\nChat\r\nNo room\r\n";

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The real user id in /proc/<pid>/status, -1 when the process is not there.
long RealUserOf(pid_t pid) {
  std::istringstream status(ReadText("/proc/" + std::to_string(pid) + "/status"));
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Uid:")) return std::stol(line.substr(4));
  }
  return -1;
}

TEST(NoResourcesEndToEndTest, NoProcessForTheViewerEndsTheDoorThroughItsExitRoutine) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the door as a user of its own under a process limit";
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer's own thread in the door takes the room the limit leaves for the timer's";
#endif
  if (!fs::exists("/usr/bin/setpriv") || !fs::exists("/usr/bin/prlimit")) {
    GTEST_SKIP() << "needs setpriv and prlimit (util-linux)";
  }
  // A user id no other process has, so that the limit counts this door alone.
  const uid_t user = 230000 + static_cast<uid_t>(getpid() % 50000);
  const std::string ids = std::to_string(user);

  testsupport::ScratchDir scratch("no-resources-e2e");
  testsupport::BoardBuilder board(scratch.path());
  testsupport::ExitInfoSpec exit_info;
  exit_info.filler = testsupport::Filler::kPattern;
  board.SetExitInfo(exit_info);
  board.AddGroup({.number = 1, .name = "General"})
      .AddArea({.number = 1, .name = "Uploads", .path = "C:\\FILES\\UP\\"},
               {{.name = "A.TXT", .description = {"one"}, .content = std::string("text\r\n")}});
  const fs::path doors = scratch.path() / "DOORS";
  testsupport::ConfigSpec config = board.MatchingConfig();
  config.external_viewer = "cat @";
  board.SetConfig(doors / "KELVANE.CFG", config);
  board.Write();
  testsupport::WriteHostFile(doors / "KELVANE.TXT", std::string_view(kLanguage));
  const fs::path program = testsupport::CopyProgram(fs::path(KELVANE_BINARY_DIR) / "bin" / "kelvane", doors);
  // The board is the user's; the program (perhaps a link to the build's) stays as it is.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(scratch.path())) {
    if (entry.path() == program) continue;
    ASSERT_EQ(lchown(entry.path().c_str(), user, user), 0) << entry.path();
  }
  ASSERT_EQ(chown(scratch.path().c_str(), user, user), 0);
  const fs::path exit_info_file = board.SessionHostDir(0) / "EXITINFO.BBS";
  struct stat before {};
  ASSERT_EQ(stat(exit_info_file.c_str(), &before), 0);

  const std::vector<std::string> as_user = {"--reuid=" + ids, "--regid=" + ids, "--clear-groups", "--"};
  testsupport::ScriptedCaller caller;
  testsupport::DoorProcessOptions options;
  options.program = "/usr/bin/setpriv";
  options.args = as_user;
  // Room for the door and its timer's thread, and for nothing more.
  for (const std::string word : {"/usr/bin/prlimit", "--nproc=2", "--", program.c_str(), "/LIST"}) {
    options.args.push_back(word);
  }
  options.args.push_back("/H" + std::to_string(caller.door_fd()));
  options.working_dir = doors.string();
  options.set_env = board.Environment();
  options.set_env.emplace_back("KELVANE_CONSOLE", "none");
  // The leak check at the end would want a thread of its own.
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.set_env.emplace_back("ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":detect_leaks=0");
  options.keep_fd = caller.door_fd();
  testsupport::DoorProcess door;
  ASSERT_TRUE(door.Start(options));
  caller.CloseDoorEnd();
  ASSERT_TRUE(caller.WaitForScreenText("QUIT")) << door.StandardError();

  // One more process of the user: the one the door had is taken.
  testsupport::DoorProcessOptions sleeper_options;
  sleeper_options.program = "/usr/bin/setpriv";
  sleeper_options.args = as_user;
  sleeper_options.args.insert(sleeper_options.args.end(), {"/bin/sleep", "600"});
  testsupport::DoorProcess sleeper;
  ASSERT_TRUE(sleeper.Start(sleeper_options));
  ASSERT_TRUE(testsupport::TmuxServer::Soon([&] { return RealUserOf(sleeper.pid()) == static_cast<long>(user); }));

  caller.Send("v");
  caller.Send("\r");
  EXPECT_EQ(door.Wait(caller), 0);
  EXPECT_NE(door.StandardError().find("Swap error"), std::string::npos) << door.StandardError();
  const std::string log = ReadText(doors / "KELVANE.LOG");
  EXPECT_NE(log.find(" Swap error: no process to be had for /bin/sh (Resource temporarily unavailable)\n"),
            std::string::npos)
      << log;
  // EXITINFO.BBS was written back, and the watchers' socket is gone.
  struct stat after {};
  ASSERT_EQ(stat(exit_info_file.c_str(), &after), 0);
  EXPECT_GT(after.st_mtime, before.st_mtime);
  EXPECT_EQ(testsupport::ReadHostFile(exit_info_file).size(), testsupport::EncodeExitInfo(exit_info).size());
  EXPECT_FALSE(fs::exists(fs::symlink_status(board.SessionHostDir(0) / "kelvane.sock")));
}

}  // namespace
