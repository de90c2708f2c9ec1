// The door's program-wide state, in one place.
//
// One DoorSession lives for the whole run of the door. It holds what every
// subsystem shares: the configuration record, the caller's EXITINFO.BBS
// record, the program's directories, the session switches, the language
// texts, the local screen, the time counters, the hooks, the current file
// area, and the host services the door runs on (the caller's line, the
// sysop's keyboard and terminal, the tick source, the delay and the
// spawner of child programs).
//
// Subsystems reach it through the DoorSession& that every step, hook and
// mode handler is given, and use the operations of the session's headers
// on it:
//   terminal_output.h  SendRemote, WriteText, WriteLine, WriteAt, SetColor,
//                      ClearScreen, SaveCursor, RestoreCursor, DirectWrite
//   key_input.h        GetKey, InputLine, AnyKeyWaiting, Pause
//   door_end.h         EndDoor, FatalError, EndOnFileError
//   time_guard.h       InstallTimer, RemoveTimer (around child programs)
//   door_link.h        OpenPort, ClosePort (around child programs)
// and child programs run through door/launch/external_programs.h
// (RunProgram, ExpandMacros).
// A subsystem that needs program-wide state of its own (the lister's menu
// state, the tag list, the listing pools) keeps it in a struct of its own
// type reached with door.State<T>(), so the session need not know it.
//
// Tests build a DoorSession on fakes (door/session/testing/fake_door.h).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_record.h"
#include "door/session/command_line.h"
#include "door/session/exit_info.h"
#include "door/session/language.h"
#include "door/session/program_paths.h"
#include "platform/console/local_keyboard.h"
#include "platform/console/terminal_renderer.h"
#include "platform/delay.h"
#include "platform/dos_file.h"
#include "platform/file_source.h"
#include "platform/line_log.h"
#include "platform/link.h"
#include "platform/spawn.h"
#include "platform/text_screen.h"
#include "platform/ticks.h"

namespace kelvane {

struct DoorSession;

// A step of the door run on the session: hooks, mode handlers, stages.
using DoorStep = std::function<void(DoorSession&)>;

// The run modes of the command line, in the fixed order they run in.
enum class RunMode : std::uint8_t { kList, kKeyword, kNewFiles, kCombi, kGroup, kArea };
inline constexpr std::size_t kRunModeCount = 6;
inline constexpr std::array<std::string_view, kRunModeCount> kRunModeWords = {"LIST",  "KEYWORD", "NEWFILES",
                                                                              "COMBI", "GROUP",   "AREA"};

// What the later subsystems add to the main sequence; each may be empty.
struct DoorStages {
  // After the session is read, the local screen cleared and CurrentArea set
  // from EXITINFO.BBS: sets the idle and chat hooks, clears the search
  // filters, loads the tag list and makes the current area current.
  DoorStep start;
  // The run modes, indexed by RunMode. A mode with no handler does nothing.
  std::array<DoorStep, kRunModeCount> modes;
  // The closing steps of a normal end: the logo, saving the tag list,
  // freeing the pools. Not run when the door ends in any other way.
  DoorStep closing;
};

// The parameterless procedure hooks; all do nothing until set.
struct DoorHooks {
  DoorStep exit;  // called by the exit routine (the usage text)
  DoorStep idle;  // called by GetKey while the caller is idle (the tips)
  DoorStep chat;  // called by GetKey for the local Alt-C key (the chat program)
  // Called by GetKey after the sysop's Ctrl-PgUp or Ctrl-PgDn, which change
  // the download allowance (the lister redraws its tag figures).
  DoorStep allowance;
  // How many files the caller has tagged, for the log's line at the end
  // (set by the lister); none: the line leaves the figure out.
  std::function<std::size_t(DoorSession&)> tagged_files;
  // The clean-up steps the subsystems link in (AddExitStep, door_exit.h);
  // the exit routine runs them once, the last one linked first.
  std::vector<DoorStep> exit_chain;
};

// The counters the timer tick shares with the main flow. Every change is one
// indivisible 16-bit update. From ReadSessionInfo on (`live`), the caller's
// minutes live here and EXITINFO.BBS gets them back at exit.
struct TimeCounters {
  std::atomic<std::uint16_t> inactivity_ticks{0};
  std::atomic<std::uint16_t> minute_ticks{0};
  std::atomic<std::int16_t> minutes_used{0};
  std::atomic<std::uint16_t> minutes_left{0};
  std::atomic<bool> limit_reached{false};
  // Every tick since the handler was first installed: the door's own clock
  // for what must happen after a while (dropping a watcher that stalls).
  std::atomic<std::uint32_t> elapsed_ticks{0};
  std::uint16_t start_minutes_left = 0;  // set before the handler is installed
  bool live = false;
};

// The host services the door runs on; all owned by whoever built the session.
struct DoorHost {
  platform::CallerLink* link = nullptr;            // the caller's line; none in a local session
  platform::LocalKeyboard* keyboard = nullptr;     // the sysop's keys; none: no keys
  platform::TerminalRenderer* renderer = nullptr;  // the sysop's terminal; none: nobody watches
  platform::TickSource* ticks = nullptr;
  platform::Delay* delay = nullptr;
  // Where the exit routine writes its error line and the usage text as plain
  // text when there is no sysop terminal (standard error); -1 for nowhere.
  int log_fd = -1;
  platform::ChildSpawner* spawner = nullptr;  // runs child programs; none: they cannot run
  // The sysop's terminal as descriptors, for child programs; -1 when there
  // is none.
  int console_in_fd = -1;
  int console_out_fd = -1;
  // True once the host was told to stop (SIGTERM, SIGINT); none: never.
  std::function<bool()> stop_requested{};
  // Called by ReadSessionInfo when EXITINFO.BBS's BaudRate makes the
  // session local (a local logon): the host may then give the sysop the
  // terminal it had planned as the caller's line, and sets door.host anew.
  DoorStep local_logon{};
  // The door's log (door_log.h); none: no log is kept.
  platform::LineLog* log = nullptr;
  // Why the caller's line the command line names cannot be used (an H<n>
  // descriptor that is not open, or no socket or terminal); empty when it
  // can. A session that needs the line then ends at start saying so.
  std::string line_problem{};
};

// The local cursor and colour remembered by SaveCursor.
struct SavedCursor {
  int column = 1;
  int row = 1;
  std::uint8_t attribute = platform::kNormalAttribute;
};

struct DoorSession {
  DoorSession(DoorHost host_services, std::vector<std::string> command_words);
  DoorSession(const DoorSession&) = delete;
  DoorSession& operator=(const DoorSession&) = delete;

  DoorHost host;
  std::vector<std::string> words;  // the command-line words, as given

  ProgramPaths paths;  // ProgramDir, ProgramName, SystemDir, SessionDir, TempDir
  // The board's files on the host, their drive letters resolved by paths.drives.
  platform::HostFileSource board_files{paths.drives};
  SessionSwitches switches;  // ComPort, NodeNumber, LocalMode, KeepPort and the host switches
  bool setting_up = false;   // SettingUp: no carrier test while on
  bool exiting = false;      // the exit routine runs: a send never waits for the line
  ConfigRecord config{};
  LanguageTable language;
  ExitInfo exit_info;
  bool exit_info_loaded = false;
  // The host file EXITINFO.BBS was read from: the write-back goes there and
  // nowhere else, and the files the door keeps beside it take its case.
  platform::ResolvedPath exit_info_file;
  // EXITINFO.BBS's time stamp when it was read: the write-back is stamped
  // at least kExitInfoStampStep later.
  std::optional<platform::FileTime> exit_info_stamp;
  TimeCounters time;
  std::uint16_t current_area = 0;  // CurrentArea
  std::string error_text;          // ErrorText: what ended the door (DoorEnd)
  std::string error_detail;        // where on the host, for the log (DoorEnd)
  // What SendRemote has collected for the caller since the last FlushRemote
  // (terminal_output.h); with collect_remote off each string goes at once.
  std::string remote_pending;
  bool collect_remote = true;
  // Error lines of the exit routine the sysop's terminal shows, for the log
  // once the terminal is given back (door_exit.h).
  std::vector<std::string> log_after_screen;
  // The files handed back to the BBS at the end that could not be written,
  // each as its error line says it (NoteWriteBackFailure, door_exit.h).
  std::vector<std::string> write_back_failures;
  // How often ClearScreen has run: what was drawn before the last clear is
  // gone from both screens.
  std::uint32_t screen_clears = 0;
  // The caller's terminal has been given colours (SetColor, ClearScreen):
  // the exit routine gives it its own colours back.
  bool caller_colours_set = false;

  platform::TextScreen screen;  // the local screen
  SavedCursor saved_cursor;
  std::mt19937 random;

  DoorHooks hooks;
  DoorStages stages;

  // The program-wide state of a subsystem, made on first use and kept for
  // the whole run. Each type has a slot number of its own, the same in
  // every session, so a lookup is an index: the door asks on every key and
  // every drawn item.
  template <typename T>
  T& State() {
    static const std::size_t slot = NextStateSlot();
    if (slot >= subsystem_state_.size()) subsystem_state_.resize(slot + 1);
    std::shared_ptr<void>& state = subsystem_state_[slot];
    if (!state) state = std::make_shared<T>();
    return *static_cast<T*>(state.get());
  }

  // Whether the caller's line is in use (not a local session).
  bool remote() const { return !switches.local_mode && host.link != nullptr; }

 private:
  // A slot number no type has yet.
  static std::size_t NextStateSlot();

  std::vector<std::shared_ptr<void>> subsystem_state_;
};

}  // namespace kelvane
