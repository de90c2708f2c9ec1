/*
 * Plays the BBS side of a door run. Areas are collected on a BoardBuilder, Install writes them out
 * with the door's directory, LogOn puts the caller's drop file into a node directory, and
 * StartDoor runs the copied program there on the caller's terminal. The calls need that order:
 * StartDoor uses the program path that Install stores and the node directory that LogOn creates.
 */
#include "testsupport/elebbs.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "testsupport/host_files.h"

namespace testsupport {

namespace fs = std::filesystem;

std::optional<fs::path> FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const fs::path candidate = fs::path(dir) / name;
    // An empty PATH entry is skipped, so the current directory is not searched by way of one.
    if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

namespace {

void GiveTree(const fs::path& root, uid_t user, gid_t group) {
  // lchown changes a symbolic link itself, not its target, so nothing outside the tree changes
  // owner through a link. The results are dropped; a failed change does not stop the walk.
  [[maybe_unused]] const int top = ::lchown(root.c_str(), user, group);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    [[maybe_unused]] const int changed = ::lchown(entry.path().c_str(), user, group);
  }
}

}  // namespace

// board_ is built from root_, not from the parameter, which has been moved from by then. This
// relies on root_ being declared before board_.
EleBbs::EleBbs(fs::path root) : root_(std::move(root)), board_(root_, Numbering::kStoredWord) {}

EleBbs& EleBbs::AddArea(std::uint16_t number, const std::string& name, const std::string& dir,
                        std::vector<FileSpec> files) {
  AreaSpec area;
  area.number = number;
  area.name = name;
  area.path = (root_ / "FILES" / dir).string() + "/";
  board_.AddArea(area, std::move(files));
  return *this;
}

void EleBbs::Install(const fs::path& program, std::string_view language) {
  ConfigSpec config = board_.MatchingConfig();
  // MatchingConfig names the file base in DOS form, so the host path replaces it.
  config.file_base_dir = (system_dir() / "FILEBASE").string() + "/";
  config.language_file = "KELVANE.TXT";
  config.external_viewer = "";
  board_.SetConfig(door_dir() / "KELVANE.CFG", config);
  board_.Write();
  WriteHostFile(door_dir() / "KELVANE.TXT", language);
  program_ = CopyProgram(program, door_dir());
  // The archiver wrappers go beside the door, as the install puts them.
  const fs::path archivers = program.parent_path() / "archivers";
  if (fs::is_directory(archivers)) {
    fs::copy(archivers, door_dir() / "archivers", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
}

void EleBbs::LogOn(int node, const ExitInfoSpec& caller) {
  fs::create_directories(NodeDir(node));
  written_exit_info_ = EncodeExitInfo(caller);
  WriteHostFile(ExitInfoFile(node), written_exit_info_);
  fs::remove(TagListFile(node));
  // Taken after the write, so a test can compare it later to tell whether the file was touched
  // since.
  written_stamp_ = fs::last_write_time(ExitInfoFile(node));
}

bool EleBbs::StartDoor(int node, DoorProcess& door, ScriptedCaller& terminal,
                       const std::vector<std::pair<std::string, std::string>>& env,
                       std::optional<std::pair<uid_t, gid_t>> run_as) {
  DoorProcessOptions options;
  options.program = program_.string();
  options.args = {"/M" + std::to_string(node), "/LIST", ""};
  options.working_dir = NodeDir(node).string();
  options.set_env = {{"ELEBBS", system_dir().string()}};
  options.unset_env = {"RA", "TEMP", "KELVANE_DRIVE_C", "KELVANE_CONSOLE", "KELVANE_LOG"};
  if (system_temp_) {
    options.unset_env.push_back("TMPDIR");
  } else {
    fs::create_directories(temp_dir());
    options.set_env.emplace_back("TMPDIR", temp_dir().string());
  }
  options.set_env.insert(options.set_env.end(), env.begin(), env.end());
  options.stdio_fd = terminal.door_fd();
  if (run_as) {
    // Must follow the creation of temp_dir() above, so that the temporary directory changes owner
    // with the rest.
    GiveTree(root_, run_as->first, run_as->second);
    options.run_as = run_as;
  }
  const bool started = door.Start(options);
  terminal.CloseDoorEnd();
  return started;
}

void EleBbs::HangUp(int node, ScriptedCaller& terminal) {
  // The drop file goes before the line does, so a door that notices the hang-up already finds it
  // erased.
  fs::remove(ExitInfoFile(node));
  terminal.HangUp();
}

std::vector<std::string> EleBbs::LogLines() const {
  std::vector<std::string> lines;
  std::ifstream log(log_file());
  std::string line;
  // "2025-03-07 21:14:02 node 1 ...": the date and time are 20 characters.
  while (std::getline(log, line)) lines.push_back(line.size() > 20 ? line.substr(20) : line);
  return lines;
}

Bytes MakeZipWithZip(const std::vector<std::pair<std::string, std::string>>& files) {
  const std::optional<fs::path> zip = FindOnPath("zip");
  if (!zip) return {};
  ScratchDir work("zip-with-zip");
  std::vector<std::string> args = {"-q", "-X", "archive.zip"};
  for (const auto& [name, content] : files) {
    WriteHostFile(work.path() / name, std::string_view(content));
    // The bare name suffices because zip runs in the scratch directory, and it keeps host
    // directories out of the entry names.
    args.push_back(name);
  }
  DoorProcess process;
  DoorProcessOptions options;
  options.program = zip->string();
  options.args = args;
  options.working_dir = work.path().string();
  // A zip that fails to start or exits with an error gives the same empty result as one not
  // installed.
  if (!process.Start(options) || process.Wait() != 0) return {};
  return ReadHostFile(work.path() / "archive.zip");
}

}  // namespace testsupport
