#include "platform/descriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "testsupport/pseudo_terminal.h"

namespace platform {
namespace {

struct Pipe {
  Pipe() { EXPECT_EQ(::pipe(fds.data()), 0); }
  ~Pipe() {
    for (const int fd : fds) {
      if (fd >= 0) ::close(fd);
    }
  }
  int read_end() const { return fds[0]; }
  int write_end() const { return fds[1]; }
  std::array<int, 2> fds{-1, -1};
};

bool NonBlocking(int fd) {
  return (::fcntl(fd, F_GETFL) & O_NONBLOCK) != 0;
}

// Far more than a pipe holds arrives whole and in order; a descriptor that
// is not open takes nothing.
TEST(Descriptor, WriteAllDeliversEverythingOrSaysItCouldNot) {
  Pipe pipe;
  std::string text(1 << 20, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 23);
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(pipe.read_end(), buffer, sizeof buffer)) > 0)
      received.append(buffer, static_cast<std::size_t>(got));
  });
  EXPECT_TRUE(WriteAll(pipe.write_end(), text));
  ::close(std::exchange(pipe.fds[1], -1));
  reader.join();
  EXPECT_EQ(received, text);

  EXPECT_FALSE(WriteAll(pipe.write_end(), "nowhere"));
}

TEST(Descriptor, SameFileTellsDuplicatesFromOtherFiles) {
  Pipe first;
  Pipe second;
  const OwnedDescriptor duplicate(::dup(first.read_end()));
  EXPECT_TRUE(SameFile(first.read_end(), duplicate.get()));
  EXPECT_FALSE(SameFile(first.read_end(), second.read_end()));
  EXPECT_FALSE(SameFile(first.read_end(), -1));
}

// A moved descriptor is closed once, by its last owner.
TEST(Descriptor, AnOwnedDescriptorIsClosedByItsLastOwner) {
  Pipe pipe;
  const int fd = ::dup(pipe.read_end());
  std::optional<OwnedDescriptor> last;
  {
    OwnedDescriptor first(fd);
    OwnedDescriptor second(std::move(first));
    EXPECT_FALSE(first.valid());
    last.emplace();
    *last = std::move(second);
  }
  EXPECT_TRUE(IsOpen(fd));
  last.reset();
  EXPECT_FALSE(IsOpen(fd));
}

TEST(Descriptor, ATerminalDeviceOpensCloseOnExecAndAMissingOneSaysWhy) {
  testsupport::PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  std::string error;
  const OwnedDescriptor opened = OpenTerminalDevice(terminal.slave_path(), error);
  ASSERT_TRUE(opened.valid()) << error;
  EXPECT_TRUE(IsTerminal(opened.get()));
  EXPECT_NE(::fcntl(opened.get(), F_GETFD) & FD_CLOEXEC, 0);

  Pipe pipe;
  EXPECT_FALSE(IsTerminal(pipe.read_end()));

  const OwnedDescriptor missing = OpenTerminalDevice("/dev/no-such-terminal", error);
  EXPECT_FALSE(missing.valid());
  EXPECT_EQ(error, "No such file or directory");
}

// A descriptor lent to a child in blocking mode gets its own flags back; one
// that was blocking already is none of its business, whatever the child did
// to it.
TEST(Descriptor, TemporarilyBlockingGivesBackOnlyWhatItChanged) {
  Pipe pipe;
  ASSERT_EQ(::fcntl(pipe.read_end(), F_SETFL, O_NONBLOCK), 0);
  TemporarilyBlocking blocking;
  blocking.Add(pipe.read_end());
  blocking.Add(pipe.write_end());
  blocking.Add(-1);
  EXPECT_FALSE(NonBlocking(pipe.read_end()));
  ASSERT_EQ(::fcntl(pipe.write_end(), F_SETFL, O_NONBLOCK), 0);  // the child's doing
  blocking.Restore();
  EXPECT_TRUE(NonBlocking(pipe.read_end()));
  EXPECT_TRUE(NonBlocking(pipe.write_end()));

  ASSERT_EQ(::fcntl(pipe.read_end(), F_SETFL, 0), 0);
  blocking.Restore();  // nothing is held any more
  EXPECT_FALSE(NonBlocking(pipe.read_end()));
}

}  // namespace
}  // namespace platform
