#include "testsupport/board_builder.h"

#include <cctype>
#include <stdexcept>

#include "testsupport/host_files.h"

namespace testsupport {
namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Empty components are skipped, so doubled and trailing separators do no harm: "\FILES\UTILS\"
// below /b gives /b/FILES/UTILS. No component starts with a separator, which would make the path
// append drop the base.
std::filesystem::path AppendComponents(std::filesystem::path base, std::string_view path) {
  std::string component;
  for (const char c : path) {
    if (IsSeparator(c)) {
      if (!component.empty()) base /= component;
      component.clear();
    } else {
      component += c;
    }
  }
  if (!component.empty()) base /= component;
  return base;
}

std::string SessionDosDir(int node) {
  std::string dir(BoardBuilder::kSystemDir);
  if (node != 0) dir += "NODE" + std::to_string(node) + "\\";
  return dir;
}

// The host file of an area's file: its `FilePath` with the name appended.
std::filesystem::path AreaFileHostPath(const BoardBuilder& board, const AreaSpec& area, const FileSpec& file) {
  return board.HostPath(area.path) / file.name;
}

}  // namespace

BoardBuilder::BoardBuilder(std::filesystem::path root, Numbering numbering)
    : root_(std::move(root)), numbering_(numbering) {}

BoardBuilder& BoardBuilder::AddGroup(GroupSpec group) {
  groups_.push_back(std::move(group));
  return *this;
}

BoardBuilder& BoardBuilder::AddArea(AreaSpec area, std::vector<FileSpec> files, AreaFilesOnDisk on_disk) {
  areas_.push_back(BoardArea{std::move(area), std::move(files), on_disk});
  return *this;
}

// A second call for the same node replaces the first; SetTagList does likewise, and SetConfig
// keeps a single configuration.
BoardBuilder& BoardBuilder::SetExitInfo(ExitInfoSpec info, int node) {
  exit_infos_[node] = std::move(info);
  return *this;
}

BoardBuilder& BoardBuilder::SetTagList(std::vector<TagSpec> tags, int node) {
  tag_lists_[node] = std::move(tags);
  return *this;
}

BoardBuilder& BoardBuilder::SetConfig(std::filesystem::path host_file, ConfigSpec config) {
  config_.emplace(std::move(host_file), std::move(config));
  return *this;
}

ConfigSpec BoardBuilder::MatchingConfig() const {
  ConfigSpec config;
  config.file_base_dir = std::string(kFileBaseDir);
  // Taken from the same numbering_ that Write hands to the encoders, so the configuration and the
  // index files agree.
  config.ra_version = numbering_ == Numbering::kRecordPosition ? 0 : 1;
  return config;
}

std::filesystem::path BoardBuilder::HostPath(std::string_view dos_path) const {
  // The drive letter may be in either case. What follows it is taken from the root with or without
  // a separator, so "C:X" and "C:\X" are the same path.
  if (dos_path.size() >= 2 && dos_path[1] == ':') {
    if (std::toupper(static_cast<unsigned char>(dos_path[0])) != 'C') {
      throw std::invalid_argument("the board has only drive C: " + std::string(dos_path));
    }
    return AppendComponents(root_, dos_path.substr(2));
  }
  if (!dos_path.empty() && IsSeparator(dos_path[0])) return AppendComponents("/", dos_path);
  return AppendComponents(root_, dos_path);
}

std::filesystem::path BoardBuilder::SessionHostDir(int node) const {
  return HostPath(SessionDosDir(node));
}

std::vector<std::pair<std::string, std::string>> BoardBuilder::Environment() const {
  return {{"KELVANE_DRIVE_C", root_.string()}, {"RA", std::string(kRaVariable)}, {"TEMP", "C:\\TEMP"}};
}

void BoardBuilder::Write() {
  const std::filesystem::path system_dir = HostPath(kSystemDir);
  const std::filesystem::path file_base = HostPath(kFileBaseDir);
  std::filesystem::create_directories(system_dir);
  std::filesystem::create_directories(file_base / "HDR");
  std::filesystem::create_directories(file_base / "TXT");
  std::filesystem::create_directories(HostPath(kTempDir));

  std::vector<AreaSpec> area_records;
  for (BoardArea& board_area : areas_) {
    area_records.push_back(board_area.area);
    // An area whose path is on another drive has its files on no drive of
    // the board: only its records are written.
    const std::string_view path = board_area.area.path;
    const bool on_another_drive =
        path.size() >= 2 && path[1] == ':' && std::toupper(static_cast<unsigned char>(path[0])) != 'C';
    if (!path.empty() && !on_another_drive) std::filesystem::create_directories(HostPath(path));
    for (FileSpec& file : board_area.files) {
      if (on_another_drive) break;
      const std::filesystem::path host_file = AreaFileHostPath(*this, board_area.area, file);
      if (file.content) {
        if (!file.date) file.date = kDefaultFileDate;
        WriteHostFile(host_file, *file.content);
        SetHostFileTime(host_file, *file.date);
      } else if (std::filesystem::is_regular_file(host_file)) {
        if (!file.size) file.size = static_cast<std::int32_t>(std::filesystem::file_size(host_file));
        if (!file.date && !file.raw_date) file.date = HostFileTime(host_file);
      }
    }
    const AreaFileBytes bytes = EncodeAreaFiles(board_area.files);
    const std::uint16_t number = board_area.area.number;
    if (board_area.on_disk == AreaFilesOnDisk::kHeaderAndText || board_area.on_disk == AreaFilesOnDisk::kHeaderOnly) {
      WriteHostFile(HostPath(std::string(kFileBaseDir) + HeaderFileName(number)), bytes.header_file);
    }
    if (board_area.on_disk == AreaFilesOnDisk::kHeaderAndText || board_area.on_disk == AreaFilesOnDisk::kTextOnly) {
      WriteHostFile(HostPath(std::string(kFileBaseDir) + TextFileName(number)), bytes.text_file);
    }
  }
  WriteHostFile(system_dir / "FILES.RA", EncodeFilesRa(area_records, numbering_));
  WriteHostFile(system_dir / "FGROUPS.RA", EncodeFgroupsRa(groups_, numbering_));

  for (const auto& [node, info] : exit_infos_)
    WriteHostFile(SessionHostDir(node) / "EXITINFO.BBS", EncodeExitInfo(info));
  for (const auto& [node, tags] : tag_lists_) WriteHostFile(SessionHostDir(node) / "TAGLIST.RA", EncodeTagList(tags));
  if (config_) WriteHostFile(config_->first, EncodeConfig(config_->second));
}

}  // namespace testsupport
