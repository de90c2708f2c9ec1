// A pseudo-terminal for end-to-end tests that need a sysop's terminal: the
// program under test opens the slave side by its path (KELVANE_CONSOLE),
// the test types keys into the master side, and a thread collects what
// the program draws so that it never blocks on a full terminal.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace testsupport {

class PseudoTerminal {
 public:
  PseudoTerminal(int columns = 80, int rows = 25);
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool ok() const { return slave_ >= 0; }
  // The slave side's device path, e.g. /dev/pts/7.
  const std::string& slave_path() const { return slave_path_; }
  // Keys as the terminal sends them.
  void Type(std::string_view bytes);
  // Everything drawn so far.
  std::string Output();

 private:
  void ReadAll();

  int master_ = -1;
  int slave_ = -1;
  std::string slave_path_;
  std::atomic<bool> stopping_{false};
  std::thread reader_;
  std::mutex mutex_;
  std::string output_;
};

}  // namespace testsupport
