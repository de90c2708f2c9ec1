// The door behind a bare telnet listener, one door per connection, with the
// README's own command lines: socat, and systemd's socket activation
// (Accept=yes, the caller on standard input and output). The node has a
// fixed EXITINFO.BBS, as such a board keeps one for its guests.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "testsupport/elebbs.h"
#include "testsupport/host_files.h"
#include "testsupport/scripted_caller.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ScriptedCaller;

constexpr char kLanguage[] = "; texts\r\nChat\r\nNo room\r\n";
constexpr int kNode = 9;
// What a telnet client is asked for first: WILL ECHO, WILL SUPPRESS-GO-AHEAD.
constexpr std::string_view kNegotiation = "\xFF\xFB\x01\xFF\xFB\x03";

// A loopback port nothing listens on now.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return -1;
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

class TelnetListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bbs_.AddArea(1, "Uploads", "UPLOADS", {{.name = "FIRST.ZIP", .size = 4096, .description = {"The first file"}}});
    bbs_.Install(fs::path(KELVANE_BINARY_DIR) / "bin" / "kelvane", kLanguage);
    bbs_.LogOn(kNode, guest_);
    fs::create_directories(bbs_.temp_dir());
  }

  // Starts `listener`, the README's command line with the board's paths,
  // as the sysop would from a shell.
  void StartListener(const fs::path& program, std::vector<std::string> args) {
    testsupport::DoorProcessOptions options;
    options.program = program.string();
    options.args = std::move(args);
    options.set_env = {{"RA", bbs_.system_dir().string()}, {"TMPDIR", bbs_.temp_dir().string()}};
    options.unset_env = {"TEMP", "ELEBBS", "KELVANE_DRIVE_C", "KELVANE_CONSOLE", "KELVANE_LOG"};
    ASSERT_TRUE(listener_.Start(options));
  }

  // A caller dials in, sees the negotiation and the list, and quits; the
  // door ends normally and writes the guest's record back.
  void CallAndQuit(int port) {
    std::unique_ptr<ScriptedCaller> caller = ScriptedCaller::DialLoopback(port);
    ASSERT_NE(caller, nullptr) << "nobody answers on port " << port;
    ASSERT_TRUE(caller->WaitForScreenText("QUIT")) << caller->screen().ToString();
    EXPECT_EQ(caller->received().substr(0, kNegotiation.size()), kNegotiation);
    caller->Send("q");
    EXPECT_TRUE(caller->WaitForClose());
    const std::vector<std::string> log = bbs_.LogLines();
    ASSERT_EQ(log.size(), 2u) << ::testing::PrintToString(log);
    EXPECT_EQ(log[0].rfind("node 9 start \"/TELNET /M9 /LIST\": Test Caller, remote on standard input and output", 0),
              0u)
        << log[0];
    EXPECT_EQ(log[1].rfind("node 9 end 0 (normal end): Test Caller", 0), 0u) << log[1];
    EXPECT_GE(fs::last_write_time(bbs_.ExitInfoFile(kNode)), bbs_.written_stamp() + std::chrono::seconds(2));
  }

  void TearDown() override {
    listener_.Signal(SIGTERM);
    listener_.Wait();
  }

  testsupport::ScratchDir scratch_{"telnet-listener"};
  testsupport::EleBbs bbs_{scratch_.path()};
  testsupport::ExitInfoSpec guest_;
  testsupport::DoorProcess listener_;
};

// socat TCP-LISTEN:2323,reuseaddr,fork,max-children=1 EXEC:'.../kelvane /TELNET /M9 /LIST'
TEST_F(TelnetListenerTest, SocatStartsTheDoorForEachCaller) {
  const std::optional<fs::path> socat = testsupport::FindOnPath("socat");
  if (!socat) GTEST_SKIP() << "socat is not installed (tools/deps.sh test installs it)";
  const int port = FreePort();
  ASSERT_GT(port, 0);
  StartListener(*socat, {"TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork,max-children=1",
                         "EXEC:'" + bbs_.program().string() + " /TELNET /M9 /LIST'"});
  CallAndQuit(port);
}

// systemd-socket-activate -l 2323 --accept --inetd -E RA .../kelvane /TELNET /M9 /LIST:
// a socket unit with Accept=yes and a service with StandardInput=socket.
TEST_F(TelnetListenerTest, SocketActivationHandsTheDoorTheCallerOnStandardInput) {
  const int port = FreePort();
  ASSERT_GT(port, 0);
  if (const std::optional<fs::path> activate = testsupport::FindOnPath("systemd-socket-activate")) {
    StartListener(*activate, {"-l", "127.0.0.1:" + std::to_string(port), "--accept", "--inetd", "-E", "RA", "-E",
                              "TMPDIR", bbs_.program().string(), "/TELNET", "/M9", "/LIST"});
    CallAndQuit(port);
    return;
  }
  // Without systemd's tool: what it does for one connection, the accepted
  // socket as the door's standard input and output.
  const int listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listen_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listen_fd, 1), 0);
  std::unique_ptr<ScriptedCaller> caller = ScriptedCaller::DialLoopback(port);
  ASSERT_NE(caller, nullptr);
  const int accepted = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(accepted, 0);
  ::close(listen_fd);
  testsupport::DoorProcessOptions options;
  options.program = bbs_.program().string();
  options.args = {"/TELNET", "/M9", "/LIST"};
  options.set_env = {{"RA", bbs_.system_dir().string()}, {"TMPDIR", bbs_.temp_dir().string()}};
  options.unset_env = {"TEMP", "ELEBBS", "KELVANE_DRIVE_C", "KELVANE_CONSOLE", "KELVANE_LOG"};
  options.stdio_fd = accepted;
  testsupport::DoorProcess door;
  ASSERT_TRUE(door.Start(options));
  ::close(accepted);
  ASSERT_TRUE(caller->WaitForScreenText("QUIT")) << caller->screen().ToString();
  EXPECT_EQ(caller->received().substr(0, kNegotiation.size()), kNegotiation);
  caller->Send("q");
  EXPECT_EQ(door.Wait(*caller), 0) << door.StandardError();
}

}  // namespace
