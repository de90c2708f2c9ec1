// BoardBuilder lays out a whole RemoteAccess board below one host directory
// that stands for drive C:, with upper-case DOS names as a board copied from
// DOS to Linux has them:
//
//   <root>/RA/FILES.RA, FGROUPS.RA              SystemDir (RA=C:\RA)
//   <root>/RA/FILEBASE/HDR/FDBn.HDR             FileBaseDir = C:\RA\FILEBASE\ (HDR and TXT below it)
//   <root>/RA/FILEBASE/TXT/FDBn.TXT
//   <root>/RA/EXITINFO.BBS, TAGLIST.RA          SessionDir without /M
//   <root>/RA/NODEn/EXITINFO.BBS, TAGLIST.RA    SessionDir with /Mn
//   <root>/TEMP/                                TEMP=C:\TEMP
//   the area directories their `FilePath` names (C:\FILES\UTILS\ is <root>/FILES/UTILS/)
//
// and KELVANE.CFG wherever the test puts the door. The door finds drive C:
// through KELVANE_DRIVE_C; Environment() gives the variables to run it with.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testsupport/config_writer.h"
#include "testsupport/filebase_writer.h"
#include "testsupport/session_writer.h"

namespace testsupport {

// Which of an area's two files exist on disk.
enum class AreaFilesOnDisk {
  kHeaderAndText = 0,
  kHeaderOnly = 1,  // TXT\FDBn.TXT missing: the area lists empty
  kTextOnly = 2,    // HDR\FDBn.HDR missing
  kNeither = 3,
};

struct BoardArea {
  AreaSpec area;
  std::vector<FileSpec> files{};
  AreaFilesOnDisk on_disk = AreaFilesOnDisk::kHeaderAndText;
};

class BoardBuilder {
 public:
  static constexpr std::string_view kRaVariable = "C:\\RA";  // the value of RA
  static constexpr std::string_view kSystemDir = "C:\\RA\\";
  static constexpr std::string_view kFileBaseDir = "C:\\RA\\FILEBASE\\";
  static constexpr std::string_view kTempDir = "C:\\TEMP\\";

  explicit BoardBuilder(std::filesystem::path root, Numbering numbering = Numbering::kRecordPosition);

  BoardBuilder& AddGroup(GroupSpec group);
  // Two areas of one number (possible with kStoredWord) share one pair of
  // HDR and TXT files: the one added last writes them.
  BoardBuilder& AddArea(AreaSpec area, std::vector<FileSpec> files = {},
                        AreaFilesOnDisk on_disk = AreaFilesOnDisk::kHeaderAndText);
  // node 0 is the session directory without the M switch (C:\RA\); node n is C:\RA\NODEn\.
  BoardBuilder& SetExitInfo(ExitInfoSpec info, int node = 0);
  BoardBuilder& SetTagList(std::vector<TagSpec> tags, int node = 0);
  // KELVANE.CFG (or any name) at a host path, typically beside the door executable.
  BoardBuilder& SetConfig(std::filesystem::path host_file, ConfigSpec config);

  // The setup program's defaults with this board's FileBaseDir and RaVersion.
  ConfigSpec MatchingConfig() const;

  // Writes everything. A FileSpec with `content` is written into its area's
  // directory and dated with its `date`; a FileSpec without `content` whose host
  // file already exists takes size and date from it where it sets none.
  // After Write, areas() holds the FileSpecs as written.
  void Write();

  const std::filesystem::path& root() const { return root_; }
  Numbering numbering() const { return numbering_; }
  const std::vector<BoardArea>& areas() const { return areas_; }

  // The host path of a DOS path of this board: "C:\X\Y" is <root>/X/Y;
  // a path without a drive that starts with "\" or "/" is a host path, any
  // other is relative to the root. Both separators are accepted.
  std::filesystem::path HostPath(std::string_view dos_path) const;
  std::filesystem::path SessionHostDir(int node) const;

  // KELVANE_DRIVE_C, RA and TEMP for running the door on this board.
  std::vector<std::pair<std::string, std::string>> Environment() const;

 private:
  std::filesystem::path root_;
  Numbering numbering_;
  std::vector<GroupSpec> groups_{};
  std::vector<BoardArea> areas_{};
  std::map<int, ExitInfoSpec> exit_infos_;
  std::map<int, std::vector<TagSpec>> tag_lists_;
  std::optional<std::pair<std::filesystem::path, ConfigSpec>> config_{};
};

}  // namespace testsupport
