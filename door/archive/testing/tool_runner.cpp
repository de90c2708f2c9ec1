/*
 * Runs external programs for the tests and gives them scratch directories and whole-file reads and
 * writes. RunTool sets up the pipes, forks the tool, starts a second process to feed its input if
 * there is any, drains both outputs and only then waits for the exit codes. That order matters: a
 * tool blocked on a full pipe would never exit, and an output pipe ends only when every copy of
 * its write end is closed.
 */
#include "door/archive/testing/tool_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/spawn.h"

namespace kelvane::archive_testing {
namespace {

namespace fs = std::filesystem;

// Reads both pipes until the child has closed them, so that neither can
// fill up and stall the child.
void DrainPipes(int out_fd, int err_fd, std::string& output, std::string& errors) {
  std::array<pollfd, 2> fds = {{{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}}};
  std::array<std::string*, 2> sinks = {&output, &errors};
  int open_count = 2;
  char chunk[65536];
  while (open_count > 0) {
    // Waits without a time limit, so a tool that keeps its outputs open holds the test here.
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // A hang-up sets revents even when no data is left; the read below then returns 0 and closes
      // the pipe.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
      if (got > 0) {
        sinks[i]->append(chunk, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(fds[i].fd);
        // poll ignores negative descriptors, so the finished pipe can keep its place in the array,
        // in step with its sink.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

}  // namespace

bool ToolInstalled(std::string_view program) {
  const char* path = std::getenv("PATH");
  return path != nullptr && !platform::FindProgram(std::string(program), path).empty();
}

namespace {

// A process that writes `bytes` into the pipe and ends; the pipe's reader
// sees its end after them. Written from a process of its own so that a tool
// that reads only after it has written much never stalls the test.
pid_t StartPipeWriter(int write_fd, std::string_view bytes) {
  const pid_t pid = fork();
  // The parent returns here, with -1 if the fork failed. The code below runs in the child alone.
  if (pid != 0) return pid;
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A pipe may take only part of the bytes, so the loop goes on from what was written.
    const ssize_t put = write(write_fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) _exit(1);
    done += static_cast<std::size_t>(put);
  }
  // _exit skips the exit handlers and the stdio buffers copied from the test process, which would
  // otherwise be flushed twice.
  _exit(0);
}

}  // namespace

ToolResult RunTool(const fs::path& directory, const std::vector<std::string>& arguments,
                   std::string_view standard_input) {
  ToolResult result;
  if (arguments.empty()) return result;
  int in_pipe[2] = {-1, -1};
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  // Close-on-exec keeps the original descriptors out of the tool; the copies dup2 makes on the
  // standard ones do not inherit the flag.
  if ((!standard_input.empty() && pipe2(in_pipe, O_CLOEXEC) != 0) || pipe2(out_pipe, O_CLOEXEC) != 0 ||
      pipe2(err_pipe, O_CLOEXEC) != 0) {
    for (const int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
      if (fd >= 0) close(fd);
    }
    // Started is still false and the exit code still -1 here.
    return result;
  }
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  // execvp finds the end of the arguments by this null pointer.
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    const int input_fd = in_pipe[0] >= 0 ? in_pipe[0] : open("/dev/null", O_RDONLY);
    if (input_fd >= 0) dup2(input_fd, STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    // A directory that cannot be entered shows up as exit code 126, with the tool counted as
    // started.
    if (chdir(directory.c_str()) != 0) _exit(126);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // Closed before the writer is forked and before draining: a write end left open here or in the
  // writer would keep DrainPipes from seeing the end of the output.
  close(out_pipe[1]);
  close(err_pipe[1]);
  pid_t writer = -1;
  if (in_pipe[0] >= 0) {
    if (pid > 0) writer = StartPipeWriter(in_pipe[1], standard_input);
    close(in_pipe[0]);
    // The tool sees the end of its input only when this copy of the write end is closed as well as
    // the writer's.
    close(in_pipe[1]);
  }
  if (pid < 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    return result;
  }
  result.started = true;
  DrainPipes(out_pipe[0], err_pipe[0], result.output, result.errors);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (writer > 0) {
    int writer_status = 0;
    while (waitpid(writer, &writer_status, 0) < 0 && errno == EINTR) {
    }
  }
  // A tool ended by a signal gets 128 plus its number, as in a shell: signal 9 gives 137.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // The child exits with 127 when execvp fails. A tool that returns 127 by itself is reported as
  // not started too.
  if (result.exit_code == 127) result.started = false;
  return result;
}

TempDirectory::TempDirectory() {
  std::string pattern = "/tmp/kva_XXXXXX";
  // mkdtemp writes the chosen name over the X characters in place. If it fails the path stays
  // empty, and the destructor then removes nothing.
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempDirectory::~TempDirectory() {
  // The overload with an error code reports failures through it instead of throwing out of the
  // destructor.
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

void WriteBytes(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace kelvane::archive_testing
