#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

namespace platform {
namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// "X:" at the start: a drive letter.
bool StartsWithDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// Folds ASCII letters only, whatever the locale; other bytes, such as accented letters, must match
// exactly.
char FoldCase(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The views point into `path`, which must outlive them. Empty components are dropped, so
// "\NODE1\\A" gives "NODE1" and "A".
std::vector<std::string_view> SplitComponents(std::string_view path) {
  std::vector<std::string_view> components;
  std::size_t start = 0;
  // Runs one step past the end, so that a last component without a separator after it is also
  // taken.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      if (i > start) components.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return components;
}

std::string Join(const std::string& directory, std::string_view name) {
  std::string joined = directory;
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

// The directory entries of `directory` other than "." and "..".
std::vector<std::string> ListDirectory(const std::string& directory) {
  std::vector<std::string> names;
  DIR* stream = opendir(directory.c_str());
  if (stream == nullptr) return names;
  while (const dirent* entry = readdir(stream)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(stream);
  return names;
}

// The case variant of `wanted` among `names`, first in byte order; empty when none.
std::string FindCaseVariant(const std::vector<std::string>& names, std::string_view wanted) {
  const std::string* best = nullptr;
  for (const std::string& name : names) {
    if (SameNameIgnoringCase(name, wanted) && (best == nullptr || name < *best)) best = &name;
  }
  return best ? *best : std::string();
}

bool HasLetter(std::string_view name) {
  for (char c : name) {
    if (FoldCase(c) >= 'a' && FoldCase(c) <= 'z') return true;
  }
  return false;
}

bool HasUpperCase(std::string_view name) {
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') return true;
  }
  return false;
}

// The name a new file gets in a directory holding `names`: lower case when
// every other visible name with a letter in it is lower case.
std::string NameForNewFile(const std::vector<std::string>& names, std::string_view wanted) {
  bool seen_lettered_name = false;
  for (const std::string& name : names) {
    if (name.empty() || name.front() == '.' || !HasLetter(name)) continue;
    if (HasUpperCase(name)) return std::string(wanted);
    seen_lettered_name = true;
  }
  std::string result(wanted);
  if (seen_lettered_name) {
    for (char& c : result) c = FoldCase(c);
  }
  return result;
}

}  // namespace

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

std::string_view DosFileName(std::string_view dos_path) {
  // The colon also cuts, so "C:FILE.TXT" gives "FILE.TXT". A path that ends in a separator gives
  // an empty name.
  const std::size_t cut = dos_path.find_last_of("\\/:");
  return cut == std::string_view::npos ? dos_path : dos_path.substr(cut + 1);
}

std::string HostPathToDos(std::string_view host_path) {
  std::string dos(host_path);
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  return dos;
}

namespace {

// Where a DOS path starts on the host and what follows: the directory its
// drive maps to (or "/", or "."), and its components.
struct PathStart {
  std::string directory;
  bool drive_mapped = false;
  // Views into the path given to StartOf, valid only as long as that text is.
  std::vector<std::string_view> components;
  DosError error = DosError::kNone;
};

PathStart StartOf(const DriveMap& drives, std::string_view dos_path) {
  PathStart start;
  if (dos_path.empty()) {
    start.error = DosError::kFileNotFound;
    return start;
  }
  std::string_view rest = dos_path;
  const bool has_drive = StartsWithDrive(dos_path);
  if (has_drive) {
    const std::optional<std::string_view> root = drives.RootOf(dos_path[0]);
    if (!root) {
      start.error = DosError::kPathNotFound;
      return start;
    }
    start.directory = *root;
    start.drive_mapped = true;
    rest = dos_path.substr(2);
  } else if (IsSeparator(dos_path.front())) {
    start.directory = "/";
  } else {
    start.directory = ".";
  }
  start.components = SplitComponents(rest);
  return start;
}

// The components joined under the start directory by their exact names;
// nothing when there are none or one is "." or ".." (those take the walk,
// which keeps them on their drive).
std::optional<std::string> ExactJoin(const PathStart& start) {
  if (start.error != DosError::kNone || start.components.empty()) return std::nullopt;
  std::string whole = start.directory;
  for (const std::string_view component : start.components) {
    if (component == "." || component == "..") return std::nullopt;
    whole = Join(whole, component);
  }
  return whole;
}

}  // namespace

std::optional<std::string> ExactHostPath(const DriveMap& drives, std::string_view dos_path) {
  return ExactJoin(StartOf(drives, dos_path));
}

std::optional<std::string> ExactHostPath(std::string_view dos_path) {
  return ExactHostPath(ProgramDrives(), dos_path);
}

ResolvedPath ResolveDosPath(std::string_view dos_path, PathUse use) {
  return ResolveDosPath(ProgramDrives(), dos_path, use);
}

ResolvedPath ResolveDosPath(const DriveMap& drives, std::string_view dos_path, PathUse use) {
  const PathStart start = StartOf(drives, dos_path);
  if (start.error != DosError::kNone) return {{}, start.error};
  if (start.components.empty()) {
    struct stat info {};
    if (stat(start.directory.c_str(), &info) != 0) return {{}, DosError::kPathNotFound};
    return {start.directory, DosError::kNone};
  }

  // When every component exists under its exact name, one lookup of the
  // whole path gives the same answer as the walk below, at a fraction of its
  // cost.
  if (std::optional<std::string> whole = ExactJoin(start)) {
    struct stat info {};
    if (lstat(whole->c_str(), &info) == 0) return {std::move(*whole), DosError::kNone};
  }

  std::string directory = start.directory;
  const bool drive_mapped = start.drive_mapped;
  const std::vector<std::string_view>& components = start.components;
  int depth_below_drive_root = 0;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string_view component = components[i];
    const bool last = i + 1 == components.size();
    if (component == ".") continue;
    if (component == "..") {
      if (drive_mapped && depth_below_drive_root == 0) continue;
      directory = Join(directory, "..");
      --depth_below_drive_root;
      continue;
    }
    std::string candidate = Join(directory, component);
    struct stat info {};
    if (lstat(candidate.c_str(), &info) == 0) {
      directory = std::move(candidate);
      ++depth_below_drive_root;
      continue;
    }
    if (errno != ENOENT) {
      return {{}, errno == ENOTDIR ? DosError::kPathNotFound : DosErrorFromErrno(errno, FileOperation::kOpen)};
    }
    const std::vector<std::string> names = ListDirectory(directory);
    std::string variant = FindCaseVariant(names, component);
    if (!variant.empty()) {
      directory = Join(directory, variant);
      ++depth_below_drive_root;
      continue;
    }
    if (!last) return {{}, DosError::kPathNotFound};
    if (use == PathUse::kExisting) return {{}, DosError::kFileNotFound};
    return {Join(directory, NameForNewFile(names, component)), DosError::kNone};
  }
  return {directory, DosError::kNone};
}

DropFile FindDropFile(std::string_view dos_directory, std::string_view drop_name) {
  return FindDropFile(ProgramDrives(), dos_directory, drop_name);
}

DropFile FindDropFile(const DriveMap& drives, std::string_view dos_directory, std::string_view drop_name) {
  DropFile found;
  const ResolvedPath directory = ResolveDosPath(drives, dos_directory, PathUse::kExisting);
  if (!directory.ok()) {
    found.path.error = DosError::kPathNotFound;
    return found;
  }
  struct Variant {
    std::string path;
    timespec changed;
  };
  std::vector<Variant> variants;
  for (const std::string& name : ListDirectory(directory.host_path)) {
    if (!SameNameIgnoringCase(name, drop_name)) continue;
    std::string path = Join(directory.host_path, name);
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    variants.push_back({std::move(path), info.st_mtim});
  }
  if (variants.empty()) {
    found.path.error = DosError::kFileNotFound;
    return found;
  }
  std::sort(variants.begin(), variants.end(), [](const Variant& a, const Variant& b) {
    if (a.changed.tv_sec != b.changed.tv_sec) return a.changed.tv_sec > b.changed.tv_sec;
    if (a.changed.tv_nsec != b.changed.tv_nsec) return a.changed.tv_nsec > b.changed.tv_nsec;
    return a.path < b.path;
  });
  found.path = {std::move(variants.front().path), DosError::kNone};
  for (std::size_t i = 1; i < variants.size(); ++i) found.others.push_back(std::move(variants[i].path));
  return found;
}

std::string BesideDropFile(std::string_view drop_host_path, std::string_view name) {
  const std::size_t slash = drop_host_path.find_last_of('/');
  const std::string_view found_name =
      slash == std::string_view::npos ? drop_host_path : drop_host_path.substr(slash + 1);
  std::string cased(name);
  if (!HasUpperCase(found_name)) {
    for (char& c : cased) c = FoldCase(c);
  }
  return Join(slash == std::string_view::npos ? std::string(".") : std::string(drop_host_path.substr(0, slash)), cased);
}

ResolvedPath ResolveBesideDropFile(std::string_view dos_directory, std::string_view drop_name, std::string_view name) {
  return ResolveBesideDropFile(ProgramDrives(), dos_directory, drop_name, name);
}

ResolvedPath ResolveBesideDropFile(const DriveMap& drives, std::string_view dos_directory, std::string_view drop_name,
                                   std::string_view name) {
  std::string directory(dos_directory);
  if (!directory.empty() && !IsSeparator(directory.back()) && directory.back() != ':') directory += '\\';
  const DropFile drop = FindDropFile(drives, directory, drop_name);
  if (!drop.path.ok()) return ResolveDosPath(drives, directory + std::string(name), PathUse::kCreate);
  return {BesideDropFile(drop.path.host_path, name), DosError::kNone};
}

bool IsRelativeDosPath(std::string_view dos_path) {
  return !dos_path.empty() && !IsSeparator(dos_path.front()) && !StartsWithDrive(dos_path);
}

std::optional<std::string> HostFormOf(std::string_view dos_path) {
  return HostFormOf(ProgramDrives(), dos_path);
}

std::optional<std::string> HostFormOf(const DriveMap& drives, std::string_view dos_path) {
  // The components that exist as the host names them (in another case,
  // perhaps), then the rest as given.
  const PathStart start = StartOf(drives, dos_path);
  if (start.error != DosError::kNone) return std::nullopt;
  std::string shown = start.directory == "." ? std::string() : start.directory;
  std::string walked = start.directory;
  bool found_so_far = true;
  for (const std::string_view component : start.components) {
    std::string name(component);
    if (found_so_far && component != "." && component != "..") {
      struct stat info {};
      if (lstat(Join(walked, component).c_str(), &info) != 0) {
        const std::string variant = FindCaseVariant(ListDirectory(walked), component);
        if (variant.empty()) {
          found_so_far = false;
        } else {
          name = variant;
        }
      }
    }
    walked = Join(walked, name);
    shown = shown.empty() ? name : Join(shown, name);
  }
  if (shown.empty()) return std::string(dos_path);
  return shown;
}

std::string ShownPath(std::string_view dos_path) {
  return ShownPath(ProgramDrives(), dos_path);
}

std::string ShownPath(const DriveMap& drives, std::string_view dos_path) {
  if (!StartsWithDrive(dos_path)) {
    if (std::optional<std::string> host = HostFormOf(drives, dos_path)) return *host;
  }
  std::string shown(dos_path);
  for (char& c : shown) {
    if (IsSeparator(c)) c = '\\';
  }
  return shown;
}

std::optional<char> UnmappedDrive(std::string_view dos_path) {
  return UnmappedDrive(ProgramDrives(), dos_path);
}

std::optional<char> UnmappedDrive(const DriveMap& drives, std::string_view dos_path) {
  if (!StartsWithDrive(dos_path) || drives.RootOf(dos_path[0])) return std::nullopt;
  return static_cast<char>(dos_path[0] >= 'a' ? dos_path[0] - 'a' + 'A' : dos_path[0]);
}

}  // namespace platform
