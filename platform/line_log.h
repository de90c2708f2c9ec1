// A log file that takes whole lines from many processes at once.
//
// The file is opened once with O_APPEND, and every line goes to it in one
// write(): the kernel appends each write at the end of the file as a whole,
// so the lines of doors on many nodes sharing one log never interleave or
// overwrite each other. The descriptor is non-blocking and close-on-exec: a
// log on a FIFO nobody reads never holds the program up, and a child program
// never inherits it.
//
// LineLog is the interface the program writes to; tests give it one that
// keeps the lines in memory.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class LineLog {
 public:
  virtual ~LineLog() = default;
  // Appends `line` (a whole line with its "\n") in one write. False when it
  // did not go whole into the log; `error` then says why.
  virtual bool Append(std::string_view line, std::string& error) = 0;
  // Where the lines go, for a message about the log itself.
  virtual std::string Where() const = 0;
};

class AppendFileLog final : public LineLog {
 public:
  // Opens (creating it with mode 0644 when it is new) the file `host_path`
  // for appending. Nothing when it cannot be opened; `error` then says why.
  static std::unique_ptr<AppendFileLog> Open(const std::string& host_path, std::string& error);
  ~AppendFileLog() override;
  AppendFileLog(const AppendFileLog&) = delete;
  AppendFileLog& operator=(const AppendFileLog&) = delete;

  bool Append(std::string_view line, std::string& error) override;
  std::string Where() const override { return host_path_; }

 private:
  AppendFileLog(int fd, std::string host_path) : fd_(fd), host_path_(std::move(host_path)) {}

  int fd_ = -1;
  std::string host_path_;
};

}  // namespace platform
