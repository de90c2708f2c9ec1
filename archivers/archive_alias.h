// The archive as a wrapper names it to arj, unzip, unrar, lsar and unar.
//
// arj, unzip and unrar read their archive argument as a wildcard pattern of
// archive names, with no way to escape a pattern character: given "A?.ZIP"
// unzip reads A1.ZIP and A2.ZIP beside it as well, given "A[2].ARJ" arj
// reads A2.ARJ alone, and unrar expands "*" and "?" the same way. arj also
// adds ".arj" to a name without an extension, and unrar adds ".rar" to one
// it does not find. An uploader's file name could so make the archiver
// read another archive of the area, and the door show that one's entry
// under this one's name. lsar and unar read the name as it stands, but
// cannot even start with an argument that is not UTF-8, such as an area
// file's name with CP437 letters.
//
// So the wrapper opens the archive it was given, by exactly that path, and
// hands the archiver a name of its own making for that open file:
// ARCHIVE<extension> in a private directory (mode 0700) made in the
// current one, a symlink to /proc/self/fd/<n>, the descriptor the archiver
// inherits. That name holds no pattern character and nothing but ASCII,
// starts with "./" (never an option or a list file), has an extension, and
// has nothing beside it that could be read as a further volume of the
// archive.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvane::archivers {

class ArchiveAlias {
 public:
  // Opens `archive` and makes its alias ARCHIVE + `extension` (".ZIP");
  // none when it is not a regular file that can be read or no alias can be
  // made.
  static std::optional<ArchiveAlias> Make(const std::string& archive, std::string_view extension);

  ArchiveAlias(ArchiveAlias&& other) noexcept;
  ArchiveAlias& operator=(ArchiveAlias&&) = delete;
  ArchiveAlias(const ArchiveAlias&) = delete;
  ArchiveAlias& operator=(const ArchiveAlias&) = delete;
  ~ArchiveAlias();

  // The name to hand the archiver.
  const std::string& path() const { return path_; }
  // The open archive the name stands for, which the archiver must inherit
  // (RunProgram's archive_fd).
  int descriptor() const { return fd_; }

  // Removes the alias and its directory and closes the archive; a wrapper
  // calls it before EndLike, which ends the program without running
  // destructors.
  void Remove();

 private:
  ArchiveAlias(int fd, std::string dir, std::string path);

  int fd_ = -1;
  std::string dir_;
  std::string path_;
};

}  // namespace kelvane::archivers
