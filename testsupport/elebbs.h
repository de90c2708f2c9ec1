// EleBBS's part for end-to-end tests of the door, played the way EleBBS
// runs doors on Linux:
//   - its system directory is named by ELEBBS; RA is not set, nor TEMP;
//   - its FILES.RA numbers areas in the 2.50 way (the word in each record),
//     and every path it keeps is a host path;
//   - each node has a directory <system dir>/node<n>/ in which it keeps its
//     drop files in lower case (exitinfo.bbs, taglist.ra);
//   - it starts a door by fork and exec in the node's directory, the caller
//     on the door's standard input and output;
//   - when the caller hangs up it logs the caller off at once and erases
//     exitinfo.bbs, without waiting for the door.
//
// The board lives below `root`:
//   <root>/RA/FILES.RA, FGROUPS.RA, FILEBASE/    the system directory
//   <root>/RA/node<n>/                           the nodes
//   <root>/FILES/<area>/                         the areas' files
//   <root>/doors/kelvane/                        the door, its KELVANE.CFG (2.50
//                                                layout), its language file and log
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/board_builder.h"
#include "testsupport/scripted_caller.h"
#include "testsupport/session_writer.h"

namespace testsupport {

class EleBbs {
 public:
  explicit EleBbs(std::filesystem::path root);

  // The board's areas and groups, written by Install.
  BoardBuilder& board() { return board_; }
  // An area whose files lie in <root>/FILES/<dir>/.
  EleBbs& AddArea(std::uint16_t number, const std::string& name, const std::string& dir, std::vector<FileSpec> files);

  // Writes the board and lays the door's directory out with a copy of
  // `program` and of the archiver wrappers beside it, its configuration for
  // this board and `language` as KELVANE.TXT.
  void Install(const std::filesystem::path& program, std::string_view language);

  std::filesystem::path system_dir() const { return root_ / "RA"; }
  std::filesystem::path NodeDir(int node) const { return system_dir() / ("node" + std::to_string(node)); }
  std::filesystem::path door_dir() const { return root_ / "doors" / "kelvane"; }
  std::filesystem::path program() const { return program_; }
  std::filesystem::path log_file() const { return door_dir() / "KELVANE.LOG"; }
  std::filesystem::path ExitInfoFile(int node) const { return NodeDir(node) / "exitinfo.bbs"; }
  std::filesystem::path TagListFile(int node) const { return NodeDir(node) / "taglist.ra"; }

  // A caller logs on to `node`: exitinfo.bbs written, taglist.ra erased.
  void LogOn(int node, const ExitInfoSpec& caller);
  // What LogOn wrote, and the stamp the file had then.
  const Bytes& written_exit_info() const { return written_exit_info_; }
  std::filesystem::file_time_type written_stamp() const { return written_stamp_; }

  // The door's line in the BBS's menu, "/M<node> /LIST" and a macro that
  // expanded to nothing, started as EleBBS starts it, on `terminal` (a pty
  // caller). `env` is added to the door's environment; with `run_as` the
  // door runs as that user and group, the whole board given to them first.
  bool StartDoor(int node, DoorProcess& door, ScriptedCaller& terminal,
                 const std::vector<std::pair<std::string, std::string>>& env = {},
                 std::optional<std::pair<uid_t, gid_t>> run_as = std::nullopt);

  // By default the door's TMPDIR is <root>/tmp (EleBBS sets no TEMP, and
  // tests running at once must not share one); with this the door falls
  // back on the system's temporary directory itself.
  void UseTheSystemsTemporaryDirectory() { system_temp_ = true; }
  std::filesystem::path temp_dir() const { return root_ / "tmp"; }

  // The caller hangs up during the door: EleBBS logs the caller off and
  // erases exitinfo.bbs at once, then the line goes.
  void HangUp(int node, ScriptedCaller& terminal);

  // The lines of the door's log without their date and time.
  std::vector<std::string> LogLines() const;

 private:
  std::filesystem::path root_;
  BoardBuilder board_;
  std::filesystem::path program_;
  Bytes written_exit_info_;
  std::filesystem::file_time_type written_stamp_{};
  bool system_temp_ = false;
};

// The host path of the program `name` on PATH; nothing when it is not there.
std::optional<std::filesystem::path> FindOnPath(const std::string& name);

// A ZIP archive of `files` (name, content) made by Debian's zip, for an
// area's file; empty when zip is not installed.
Bytes MakeZipWithZip(const std::vector<std::pair<std::string, std::string>>& files);

}  // namespace testsupport
