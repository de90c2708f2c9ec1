#include "platform/process_tree.h"

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

namespace platform {

namespace {

// The pids a directory of /proc holds as entry names (its processes, a
// process's threads).
std::vector<pid_t> NumberedEntries(const std::string& dir) {
  std::vector<pid_t> numbers;
  DIR* stream = opendir(dir.c_str());
  if (stream == nullptr) return numbers;
  while (const dirent* entry = readdir(stream)) {
    char* end = nullptr;
    const long number = std::strtol(entry->d_name, &end, 10);
    if (end != entry->d_name && *end == '\0' && number > 0) numbers.push_back(static_cast<pid_t>(number));
  }
  closedir(stream);
  return numbers;
}

// What /proc/<pid>/stat says of a process: "pid (name) state ppid ...", the
// name possibly holding blanks and brackets, the start time the 22nd field.
struct ProcessStat {
  std::string name;
  char state = '?';
  pid_t parent = 0;
  std::uint64_t start_ticks = 0;
};

std::optional<ProcessStat> StatOf(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(file, line)) return std::nullopt;
  const std::size_t name_end = line.rfind(')');
  const std::size_t name_start = line.find('(');
  if (name_end == std::string::npos || name_start == std::string::npos || name_start > name_end) return std::nullopt;
  std::istringstream rest(line.substr(name_end + 1));
  ProcessStat stat;
  stat.name = line.substr(name_start + 1, name_end - name_start - 1);
  if (!(rest >> stat.state >> stat.parent)) return std::nullopt;
  // Fields 5 to 21 lie between the parent and the start time.
  std::string skipped;
  for (int field = 5; field <= 21; ++field) rest >> skipped;
  if (!(rest >> stat.start_ticks)) return std::nullopt;
  return stat;
}

// The direct children of pid; false when the kernel keeps no list of them.
bool ChildrenOf(pid_t pid, std::vector<pid_t>& children) {
  const std::string task_dir = "/proc/" + std::to_string(pid) + "/task";
  bool listed = false;
  for (const pid_t tid : NumberedEntries(task_dir)) {
    std::ifstream file(task_dir + "/" + std::to_string(tid) + "/children");
    if (!file) continue;
    listed = true;
    for (pid_t child = 0; file >> child;) children.push_back(child);
  }
  return listed;
}

// The ids of pid's descendants, parents first.
std::vector<pid_t> DescendantIds(pid_t pid) {
  std::vector<pid_t> found;
  std::vector<pid_t> children;
  if (ChildrenOf(pid, children) || !StatOf(pid)) {
    for (std::size_t next = 0;; ++next) {
      found.insert(found.end(), children.begin(), children.end());
      if (next >= found.size()) break;
      children.clear();
      ChildrenOf(found[next], children);
    }
    return found;
  }
  // No lists of children: every process's parent, then the tree from it.
  std::vector<std::pair<pid_t, pid_t>> parents;
  for (const pid_t process : NumberedEntries("/proc")) {
    if (const std::optional<ProcessStat> stat = StatOf(process)) parents.emplace_back(process, stat->parent);
  }
  std::vector<pid_t> level = {pid};
  while (!level.empty()) {
    std::vector<pid_t> below;
    for (const auto& [process, parent] : parents) {
      for (const pid_t above : level) {
        if (parent == above) below.push_back(process);
      }
    }
    found.insert(found.end(), below.begin(), below.end());
    level = std::move(below);
  }
  return found;
}

// The ids of pid's children: from the kernel's lists, else from every
// process's parent.
std::vector<pid_t> ChildIds(pid_t pid) {
  std::vector<pid_t> children;
  if (ChildrenOf(pid, children) || !StatOf(pid)) return children;
  for (const pid_t process : NumberedEntries("/proc")) {
    if (const std::optional<ProcessStat> stat = StatOf(process); stat && stat->parent == pid) {
      children.push_back(process);
    }
  }
  return children;
}

}  // namespace

std::vector<FoundProcess> DirectChildrenOf(pid_t pid) {
  std::vector<FoundProcess> found;
  for (const pid_t id : ChildIds(pid)) {
    const FoundProcess process = FindProcess(id);
    if (process.pid != 0) found.push_back(process);
  }
  return found;
}

std::vector<FoundProcess> DescendantsOf(pid_t pid) {
  std::vector<FoundProcess> found;
  for (const pid_t id : DescendantIds(pid)) {
    const FoundProcess process = FindProcess(id);
    if (process.pid != 0) found.push_back(process);
  }
  return found;
}

FoundProcess FindProcess(pid_t pid) {
  const std::optional<ProcessStat> stat = StatOf(pid);
  if (!stat) return {};
  return {pid, stat->start_ticks, stat->name};
}

bool StillRunning(const FoundProcess& process) {
  if (process.pid == 0) return false;
  const std::optional<ProcessStat> stat = StatOf(process.pid);
  return stat && stat->start_ticks == process.start_ticks && stat->state != 'Z' && stat->state != 'X';
}

}  // namespace platform
