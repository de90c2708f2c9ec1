// Files opened by DOS path, with DOS error numbers.
//
// DosFile is a thin owner of a host file descriptor. Every operation reports
// failure as a DOS error number (platform/dos_error.h), so callers can end
// the program with it the way the door does. Reads and writes go straight
// to the kernel without buffering of our own.
//
// Each operation by DOS path takes the DriveMap its drive letters resolve
// by; the form without one uses the program's own (ProgramDrives).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos_error.h"
#include "platform/dos_path.h"

namespace platform {

// A file's time stamp (the host's, to the nanosecond).
using FileTime = std::chrono::system_clock::time_point;

class DosFile {
 public:
  DosFile() = default;
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  ~DosFile();

  // Opens an existing file for reading only.
  static DosError OpenForReading(const DriveMap& drives, std::string_view dos_path, DosFile& file);
  // Opens an existing file for reading and writing (refused for a file the
  // user may not write, like DOS refuses a read-only file).
  static DosError OpenForUpdate(const DriveMap& drives, std::string_view dos_path, DosFile& file);
  // Creates a file, or truncates the existing one, for writing.
  static DosError Create(const DriveMap& drives, std::string_view dos_path, DosFile& file);
  // The same on the program's own drives (ProgramDrives).
  static DosError OpenForReading(std::string_view dos_path, DosFile& file);
  static DosError OpenForUpdate(std::string_view dos_path, DosFile& file);
  static DosError Create(std::string_view dos_path, DosFile& file);
  // The same for a path already resolved (ResolveBesideDropFile): the host
  // path is used exactly as it stands.
  static DosError OpenForReading(const ResolvedPath& path, DosFile& file);
  static DosError Create(const ResolvedPath& path, DosFile& file);
  // A file whose content is `bytes` in memory, named `dos_path`, open for
  // reading: it reads like a regular file of that content (a write is
  // refused) and needs no host call. The bytes must outlive the file.
  static DosFile InMemory(std::span<const std::uint8_t> bytes, std::string_view dos_path);

  bool is_open() const { return fd_ >= 0 || memory_; }
  const std::string& host_path() const { return host_path_; }
  // A failure of `operation` on this file, named as it was last opened (also
  // when that open failed).
  FileFailure Failure(DosError error, FileOperation operation) const { return {error, operation, dos_path_}; }

  // Reads up to buffer.size() bytes; `count` receives how many came. Only
  // an error of the host is a failure: the end of the file is not.
  DosError Read(std::span<std::uint8_t> buffer, std::size_t& count);
  // Reads exactly buffer.size() bytes; a short read is kReadFault.
  DosError ReadExactly(std::span<std::uint8_t> buffer);
  // Reads on from the file position to the end of the file (at most
  // max_bytes more), appending what came to `contents`.
  DosError ReadToEnd(std::string& contents, std::size_t max_bytes = SIZE_MAX);
  // Reads up to buffer.size() bytes from `offset` on, without moving the
  // file position (one call where a seek and a read would take two).
  DosError ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer, std::size_t& count);
  // A regular file's size when it was opened, so that reads sized by it need
  // no further call to find the end; nothing for other files (a pipe, a
  // device), whose end only a read finds.
  std::optional<std::uint64_t> size_when_opened() const { return size_when_opened_; }
  // Writes every byte; a short write is kWriteFault.
  DosError Write(std::span<const std::uint8_t> bytes);
  DosError Seek(std::uint64_t offset);
  DosError Size(std::uint64_t& size) const;
  // The time the file's content was last changed.
  DosError ModifiedTime(FileTime& time) const;
  // Closes the file; reports a failure the host reports at close.
  DosError Close();

 private:
  static DosError Open(const DriveMap& drives, std::string_view dos_path, int flags, bool create, DosFile& file);
  static DosError OpenResolved(const ResolvedPath& path, int flags, DosFile& file);
  // Reads until the buffer is full or the file ends: from the file position
  // (moving it), or from `offset` on (leaving it alone).
  DosError ReadInto(std::span<std::uint8_t> buffer, std::size_t& count, std::optional<std::uint64_t> offset);

  int fd_ = -1;
  // The content of a file in memory (InMemory), and the file position in it.
  std::optional<std::span<const std::uint8_t>> memory_;
  std::uint64_t memory_position_ = 0;
  std::optional<std::uint64_t> size_when_opened_;
  std::string host_path_;
  std::string dos_path_;
};

// Reads a whole file (at most max_bytes of it).
DosError ReadWholeFile(const DriveMap& drives, std::string_view dos_path, std::string& contents,
                       std::size_t max_bytes = SIZE_MAX);
DosError ReadWholeFile(std::string_view dos_path, std::string& contents, std::size_t max_bytes = SIZE_MAX);

struct ReplaceOptions {
  // The new content's time stamp is at least this (later than the clock when
  // need be): a reader that compares stamps at DOS's 2-second resolution
  // sees the file changed.
  std::optional<FileTime> modified_at_least{};
  // Only a file that is there is replaced: when it is gone (another program
  // took it away, or its directory), nothing is written, none is created
  // in its place, and the result is kFileNotFound. A file taken away while
  // the new content is being written is not brought back either.
  bool only_if_present = false;
  // When given, a failure's errno goes here (0 where the failure had none,
  // such as a write that took nothing), for a message that says why in the
  // system's words ("No space left on device").
  int* failure_errno = nullptr;
};

// Replaces a file's content in one step: the bytes are written to a
// temporary file beside it, flushed, then renamed over the old one, so a
// crash leaves either the old or the new content, never half of one. A new
// file gets the name rules of ResolveDosPath; an existing one keeps its
// name, its permission bits and, where the process may give them, its owner
// and group. A symbolic link keeps pointing at the file, whose content is
// replaced where it lies. Where the directory takes no new file (a file
// the door's user may write in a directory it may not), the existing file
// is written over in place and flushed instead.
DosError ReplaceFileAtomically(const DriveMap& drives, std::string_view dos_path, std::span<const std::uint8_t> bytes,
                               const ReplaceOptions& options = {});
DosError ReplaceFileAtomically(std::string_view dos_path, std::span<const std::uint8_t> bytes,
                               const ReplaceOptions& options = {});
DosError ReplaceFileAtomically(const ResolvedPath& path, std::span<const std::uint8_t> bytes,
                               const ReplaceOptions& options = {});

// Removes what a replacement of this file left behind when the program was
// killed during it: the temporary files "." + name + "." + six letters or
// digits beside the file (beside its target for a link), whatever the case
// of the name. Nothing else is touched: not another name, not a link, not a
// directory, not a temporary file a replacement in progress still holds (it
// keeps a lock on it until its rename). Returns how many were removed;
// failures leave the files where they are.
std::size_t RemoveStaleReplacements(const DriveMap& drives, std::string_view dos_path);
std::size_t RemoveStaleReplacements(std::string_view dos_path);
std::size_t RemoveStaleReplacements(const ResolvedPath& path);

DosError DeleteDosFile(const DriveMap& drives, std::string_view dos_path);
DosError DeleteDosFile(std::string_view dos_path);
DosError DeleteDosFile(const ResolvedPath& path);

bool DosFileExists(const DriveMap& drives, std::string_view dos_path);
bool DosFileExists(std::string_view dos_path);

// Whether nothing is at a resolved path's host file any more (a program
// took it away, or its directory). A look that fails for another reason (no
// permission on the way) does not count as gone.
bool FileGone(const ResolvedPath& path);

}  // namespace platform
