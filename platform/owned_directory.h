// Directories held by descriptor.
//
// A directory below a place that others may write in (TEMP may be the
// system's temporary directory, or a directory of another local user) can be
// renamed, or its name given to a symlink or to a directory of theirs, at
// any moment between the look at it and its use. An OwnedDirectory is the
// directory itself, opened once: every later step (directories made and
// opened inside it, files opened, its contents deleted, its removal) is made
// relative to its descriptor with the *at calls, never by its path again,
// and a child program can be started in it by descriptor (platform/spawn.h).
// Nothing inside it is ever followed through a symlink.
//
// A private directory is a plain directory (no symlink) of this process's
// effective user with mode 0700. MakePrivate and OpenPrivate hand one out
// only after checking the descriptor they opened, so what they check is what
// is used; a name that stands for anything else (a symlink, a file, another
// user's directory) is reported as not this user's, never followed or
// changed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What a name inside a directory stands for as a file to read.
enum class FileKind : std::uint8_t {
  kRegular,
  kMissing,  // nothing of that name
  kOther,    // a symlink, a directory, a FIFO, a device, or a file that cannot be opened
};

struct FileLook {
  FileKind kind = FileKind::kOther;
  std::uint64_t size = 0;  // of a regular file
};

enum class PrivateDirOutcome : std::uint8_t {
  kReady,    // made, or found as a private directory of this user
  kNotOwn,   // the name stands for something else: a symlink, a file, another user's directory
  kMissing,  // nothing of that name (OpenPrivate only)
  kFailed,   // it could not be made or opened (no room, no permission, ...)
};

class OwnedDirectory {
 public:
  OwnedDirectory() = default;
  ~OwnedDirectory();
  OwnedDirectory(OwnedDirectory&& other) noexcept;
  OwnedDirectory& operator=(OwnedDirectory&& other) noexcept;
  OwnedDirectory(const OwnedDirectory&) = delete;
  OwnedDirectory& operator=(const OwnedDirectory&) = delete;

  // The directory at a host path, symlinks on the way followed (the path is
  // the sysop's own, such as TEMP); not valid() when it cannot be opened as
  // a directory.
  static OwnedDirectory Open(const std::string& host_path);

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // Closes the descriptor; the directory itself stays.
  void Close();

  // The private directory `name` inside this one: made with mode 0700 when
  // missing, else opened without following a symlink; a directory of this
  // user with another mode gets 0700 through its descriptor.
  PrivateDirOutcome MakePrivate(std::string_view name, OwnedDirectory& made) const;
  // The same for a directory that must be there already; nothing is made.
  PrivateDirOutcome OpenPrivate(std::string_view name, OwnedDirectory& opened) const;
  // A new private directory named `prefix` and six random letters and
  // digits, the way mkdtemp names one; its name goes to `name`.
  bool MakeUniquePrivate(std::string_view prefix, OwnedDirectory& made, std::string& name) const;

  // Opens the file `name` inside for reading, without following a symlink
  // and without waiting on a FIFO; -1 (errno set) when it cannot be.
  int OpenForReading(std::string_view name) const;
  // What the file `name` inside is, looked at on the file itself once it is
  // opened the way OpenForReading opens it: what is checked is what is
  // there, whatever the name is given to meanwhile.
  FileLook LookAtFile(std::string_view name) const;
  // The names inside, "." and ".." left out.
  std::vector<std::string> EntryNames() const;
  // Deletes everything inside: a directory with its contents (entered by
  // descriptor, never through a symlink), anything else by its name here.
  // False when something could not be deleted.
  bool Empty() const;
  // Deletes the directory `name` inside this one with its contents, when it
  // is still the directory `held` holds (the same device and inode); a name
  // that now stands for anything else is left alone. False when nothing was
  // removed.
  bool RemoveHeld(std::string_view name, const OwnedDirectory& held) const;

  // What stands under `name` inside, for a message: "a symlink", "a file",
  // "a FIFO", "a directory of user 1000", ...; "nothing" when it is gone.
  std::string Describe(std::string_view name) const;

  // A path by which this process reaches the directory held, whatever its
  // name is now (/proc/self/fd/<n>). It means nothing to another process.
  std::string ReachPath() const;

 private:
  explicit OwnedDirectory(int fd);

  int fd_ = -1;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

// Whether `name` is one plain name inside a directory: not empty, not "."
// or "..", without "/" or a NUL.
bool IsPlainEntryName(std::string_view name);

}  // namespace platform
