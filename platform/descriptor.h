// Descriptors a program is handed or opens itself: its standard streams, a
// terminal device named for the sysop, the line lent to a child program.
//
// Each call retries what a signal interrupts. Nothing here waits longer
// than it is told: a write to a descriptor that takes nothing more, or
// fails, gives up at once.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// Owns one descriptor and closes it when it goes.
class OwnedDescriptor {
 public:
  OwnedDescriptor() = default;
  explicit OwnedDescriptor(int fd) : fd_(fd) {}
  ~OwnedDescriptor() { Close(); }
  OwnedDescriptor(OwnedDescriptor&& other) noexcept;
  OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept;
  OwnedDescriptor(const OwnedDescriptor&) = delete;
  OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void Close();

 private:
  int fd_ = -1;
};

// Opens a terminal device for reading and writing, as the sysop's terminal
// is: never as the program's controlling terminal, and close-on-exec. Not
// valid() when it cannot be opened; `error` then holds the system's reason.
OwnedDescriptor OpenTerminalDevice(const std::string& path, std::string& error);

bool IsTerminal(int fd);
// Whether a descriptor is open.
bool IsOpen(int fd);
// Whether two descriptors are open on the same file.
bool SameFile(int a, int b);

// Writes all of `bytes`, going on after a short write. False when the
// descriptor fails or takes nothing more.
bool WriteAll(int fd, std::string_view bytes);

// Waits until one of `fds` has input waiting or has hung up, at most
// `timeout_ms`; a signal ends the wait early. A negative descriptor is
// passed over.
void WaitForInput(std::initializer_list<int> fds, int timeout_ms);

// Descriptors put into blocking mode for a while (a child program expects
// blocking standard streams) and given their status flags back afterwards:
// Add switches a non-blocking one, Restore puts each back as it was found.
class TemporarilyBlocking {
 public:
  void Add(int fd);
  void Restore();

 private:
  struct Saved {
    int fd;
    int flags;
  };
  std::vector<Saved> saved_;
};

}  // namespace platform
