#include "door/launch/external_programs.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "base/text_helpers.h"
#include "door/launch/exec_swap.h"
#include "door/session/door_link.h"
#include "door/session/key_input.h"
#include "door/session/node_watch.h"
#include "door/session/status_line.h"
#include "door/session/terminal_output.h"
#include "door/session/time_guard.h"
#include "platform/descriptor.h"
#include "platform/dos_path.h"

namespace kelvane {

namespace {

constexpr std::string_view kReplacementMark = "@";
constexpr std::string_view kPortMacro = "*C";
constexpr std::string_view kNodeMacro = "*N";
constexpr std::string_view kHandleMacro = "*H";

// Fills in the macros of a command line, each at its first occurrence, in
// one pass: the text a macro puts in is never scanned for macros.
class MacroFiller {
 public:
  MacroFiller(const DoorSession& door, bool with_replacement, std::string_view replacement)
      : macros_{{
            {kReplacementMark, std::string(replacement), !with_replacement},
            {kPortMacro, IntToStr(static_cast<std::int32_t>(door.switches.com_port) + 1), false},
            {kNodeMacro, IntToStr(door.switches.node_number), false},
            {kHandleMacro, IntToStr(door.switches.caller_handle.value_or(0)), false},
        }} {}

  // `text` with the macros not filled in yet replaced; a word of the line
  // given on its own shares the line's macros with the rest of it.
  std::string Fill(std::string_view text) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
      Macro* found = nullptr;
      for (Macro& macro : macros_) {
        if (!macro.used && text.substr(at).starts_with(macro.name)) found = &macro;
      }
      if (found == nullptr) {
        out.push_back(text[at++]);
        continue;
      }
      out += found->value;
      found->used = true;
      at += found->name.size();
    }
    return out;
  }

 private:
  struct Macro {
    std::string_view name;
    std::string value;
    bool used;
  };
  std::array<Macro, 4> macros_;
};

bool WithReplacement(std::string_view command, std::string_view marker) {
  return !marker.empty() && command.find(marker) != std::string_view::npos;
}

// "X:" at the start: a DOS path on a drive.
bool HasDriveLetter(std::string_view word) {
  return word.size() >= 2 && word[1] == ':' &&
         ((word[0] >= 'A' && word[0] <= 'Z') || (word[0] >= 'a' && word[0] <= 'z'));
}

// Steps 1 to 3 of RunProgram when made, step 5 when it goes, also when the
// launcher ends the door meanwhile.
class ChildAway {
 public:
  // `line_lent`: the child gets the caller's line as its streams;
  // `callers_program`: it is the caller's (the chat program, a viewer).
  ChildAway(DoorSession& door, bool line_lent, bool callers_program) : door_(door) {
    // What the door drew goes to the caller before the child gets the line.
    FlushRemote(door);
    timer_was_installed_ = door.host.ticks != nullptr && door.host.ticks->installed();
    RemoveTimer(door);
    if (!door.switches.keep_port) ClosePort(door);
    if (line_lent) {
      line_.Add(door.host.link->ReadFd());
      line_.Add(door.host.link->WriteFd());
    }
    // What the door drew last is on the terminal before it is lent.
    Present(door);
    if (door.host.renderer != nullptr) door.host.renderer->Suspend();
    if (door.host.keyboard != nullptr) door.host.keyboard->Suspend();
    // The sysops watching the node see that the caller is in the child;
    // the sysop's terminal, lent to it, never shows this row.
    if (callers_program) {
      status_row_ = door.screen.Save();
      DrawChildStatusLine(door);
      ServeNodeWatchers(door);
    }
  }
  // On the way out of the door (the launcher or a stop ended it while the
  // child ran) everything is given back as well, without a word: the exit
  // routine takes the timer off again at once anyway.
  ~ChildAway() {
    if (!taken_back_) GiveBack();
  }
  ChildAway(const ChildAway&) = delete;
  ChildAway& operator=(const ChildAway&) = delete;

  // Step 5 after the child. A timer that cannot be started again (no thread
  // to be had) ends the door with "Swap error", as a child that could not
  // be made does.
  void TakeBack(const std::string& program) {
    taken_back_ = true;
    if (const int error = GiveBack(); error != 0) {
      EndWithSwapError(door_, "no thread to be had for the timer after " + program, error);
    }
  }

 private:
  // Returns 0, or the error of a timer that could not be started again.
  int GiveBack() {
    // Keys typed at the console or by a watcher meanwhile are dropped here.
    if (door_.host.keyboard != nullptr) door_.host.keyboard->Resume();
    if (status_row_) RestoreStatusRow(*status_row_);
    if (door_.host.renderer != nullptr) door_.host.renderer->Resume();
    line_.Restore();
    if (!door_.switches.keep_port) OpenPort(door_);
    return timer_was_installed_ ? InstallTimer(door_) : 0;
  }

  void RestoreStatusRow(const platform::ScreenImage& image) {
    for (int column = 1; column <= platform::kScreenColumns; ++column) {
      const auto cell = static_cast<std::size_t>((kStatusRow - 1) * platform::kScreenColumns + (column - 1)) * 2;
      door_.screen.PutCell(column, kStatusRow, image[cell], image[cell + 1]);
    }
  }

  static constexpr int kStatusRow = platform::kScreenRows;

  DoorSession& door_;
  bool timer_was_installed_ = false;
  // The caller's line in blocking mode while a child has it (programs
  // expect blocking standard streams), as it was afterwards.
  platform::TemporarilyBlocking line_;
  std::optional<platform::ScreenImage> status_row_;  // the screen before the child's status row
  bool taken_back_ = false;
};

// The streams and descriptors of the child; true when they are the caller's line.
bool ChooseStreams(const DoorSession& door, ChildLine line, platform::ChildRequest& child) {
  const DoorHost& host = door.host;
  if (line == ChildLine::kNone) {
    child.stdin_fd = -1;
    child.stdout_fd = host.console_out_fd;
    // The log is the door's standard error, and never the caller's line.
    child.stderr_fd = host.console_out_fd >= 0 ? host.console_out_fd : host.log_fd;
    return false;
  }
  const bool caller_fds = door.remote() && host.link->ReadFd() >= 0 && host.link->WriteFd() >= 0;
  if (caller_fds) {
    child.stdin_fd = host.link->ReadFd();
    child.stdout_fd = host.link->WriteFd();
    if (door.switches.caller_handle && platform::IsOpen(*door.switches.caller_handle)) {
      child.keep_fds.push_back(*door.switches.caller_handle);
    }
  } else if (door.switches.local_mode) {
    child.stdin_fd = host.console_in_fd;
    child.stdout_fd = host.console_out_fd;
  }
  child.stderr_fd = host.console_out_fd >= 0
                        ? host.console_out_fd
                        : (platform::IsOpen(platform::kStandardError) ? platform::kStandardError : -1);
  return caller_fds;
}

// The characters a DOS interpreter acts on even inside double quotes.
bool DosUnsafe(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return c == '"' || c == '%' || c == '!' || c == '^' || byte < 32 || byte == 127;
}

}  // namespace

void ExpandMacros(const DoorSession& door, std::string& command, std::string_view marker,
                  std::string_view replacement) {
  MacroFiller filler(door, WithReplacement(command, marker), replacement);
  command = filler.Fill(command);
  if (command.size() > kMaxCommandLength) command.resize(kMaxCommandLength);
}

std::string SysopCommandLine(const DoorSession& door, std::string_view configured, std::string_view marker,
                             std::string_view replacement) {
  MacroFiller filler(door, WithReplacement(configured, marker), replacement);
  const std::size_t start = std::min(configured.find_first_not_of(" \t"), configured.size());
  const std::size_t end = std::min(configured.find_first_of(" \t", start), configured.size());
  const std::string_view program = configured.substr(start, end - start);
  std::string command;
  if (HasDriveLetter(program)) {
    command = std::string(configured.substr(0, start)) + InsertedPath(door, filler.Fill(program)) +
              filler.Fill(configured.substr(end));
  } else {
    command = filler.Fill(configured);
  }
  if (command.size() > kMaxCommandLength) command.resize(kMaxCommandLength);
  return command;
}

std::string CommandInterpreter(const ProgramPaths& paths) {
  if (paths.command_interpreter.empty()) return std::string(kDefaultInterpreter);
  return paths.command_interpreter;
}

ChildResult RunProgram(DoorSession& door, std::string_view program, std::string_view args,
                       const ChildOptions& options) {
  platform::ChildRequest child;
  const bool line_lent = ChooseStreams(door, options.line, child);
  child.file_size_limit = options.file_size_limit;
  child.time_limit = options.time_limit;
  if (!options.working_directory.empty())
    child.working_directory = ChildPath(door.paths.drives, options.working_directory);
  child.working_directory_fd = options.working_directory_fd;
  child.path_first = options.path_first;
  // A caller who hangs up while a child has the line ends the child's whole
  // tree and the door at once, not when the child ends by itself.
  if (line_lent) child.line_dropped = [&door] { return !door.host.link->CarrierPresent(); };
  ChildAway away(door, line_lent, options.line == ChildLine::kCaller);
  const ChildResult result = ExecSwap(door, program, args, std::move(child));
  away.TakeBack(std::string(program));
  return result;
}

ChildResult RunCommand(DoorSession& door, std::string_view command, const ChildOptions& options) {
  return RunProgram(door, CommandInterpreter(door.paths), "/C " + std::string(command), options);
}

std::string QuoteForInterpreter(std::string_view interpreter, std::string_view text) {
  std::string quoted;
  if (IsDosProgram(interpreter)) {
    quoted = "\"";
    for (const char c : text) quoted += DosUnsafe(c) ? '_' : c;
    return quoted + "\"";
  }
  quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string QuoteForShell(const DoorSession& door, std::string_view text) {
  return QuoteForInterpreter(CommandInterpreter(door.paths), text);
}

std::string ChildPath(const platform::DriveMap& drives, std::string_view dos_path) {
  // A file that is there resolves as it would for opening; one that is not
  // takes the name a new file would get.
  const platform::ResolvedPath resolved = platform::ResolveDosPath(drives, dos_path, platform::PathUse::kCreate);
  if (!resolved.ok()) return std::string(dos_path);
  return AbsoluteHostPath(resolved.host_path);
}

std::string InsertedPath(const DoorSession& door, std::string_view dos_path) {
  return QuoteForShell(door, ChildPath(door.paths.drives, dos_path));
}

}  // namespace kelvane
