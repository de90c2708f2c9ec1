/*
 * Turns a wrapper's command-line words into a command, switches, an archive and entry names, and
 * holds the small name rules that go with them. ReadArchiverArgs walks the words once from left to
 * right, each stage starting where the one before it stopped, and splits list files with
 * ListFileNames. Names from both sources pass NameIsPlain, which drops an unfit name without
 * failing the call.
 */
#include "archivers/archiver_args.h"

#include <fstream>

namespace kelvane::archivers {
namespace {

// List files hold a few names; anything larger is not one of ours.
constexpr std::size_t kListFileLimit = 1 << 16;

std::optional<std::string> ReadSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string contents;
  char buffer[4096];
  // The last block usually comes up short and fails the stream, but gcount still tells how many
  // bytes arrived; without that test the end of the file would be lost.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    contents.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (contents.size() > kListFileLimit) return std::nullopt;
  }
  return contents;
}

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

bool NameIsPlain(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    // Where char is signed, a byte such as 0x8E is negative and would count as below 0x20 without
    // this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

std::vector<std::string> ListFileNames(std::string_view contents) {
  std::vector<std::string> names;
  std::size_t start = 0;
  // For "A\nB" (size 3) start goes 0, 2, 4 and the loop ends. After a final LF start equals the
  // size, which gives one more empty line that NameIsPlain drops.
  while (start <= contents.size()) {
    std::size_t end = contents.find('\n', start);
    if (end == std::string_view::npos) end = contents.size();
    std::string_view line = contents.substr(start, end - start);
    // One CR at most is taken off; a second one stays in the line and makes the name unfit.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (NameIsPlain(line)) names.emplace_back(line);
    start = end + 1;
  }
  return names;
}

std::string ListFileLine(std::string_view name) {
  std::string line(name);
  line += "\r\n";
  return line;
}

std::optional<ArchiverArgs> ReadArchiverArgs(std::span<const std::string> words, bool with_command, char list_marker) {
  ArchiverArgs args;
  std::size_t i = 0;
  if (with_command) {
    if (words.empty()) return std::nullopt;
    for (const char c : words[i]) args.command.push_back(Upper(c));
    ++i;
  }
  // Switches end at the first word that is not a dash with something behind it, so a lone "-" is
  // taken as the archive.
  for (; i < words.size() && words[i].size() > 1 && words[i][0] == '-'; ++i) args.switches.push_back(words[i]);
  if (i == words.size() || words[i].empty()) return std::nullopt;
  args.archive = words[i++];
  for (; i < words.size(); ++i) {
    const std::string& word = words[i];
    // A marker standing alone names no file and is kept as an entry name. Behind the archive a
    // word such as "-x" is a name too, not a switch.
    if (word.size() > 1 && word[0] == list_marker) {
      const std::optional<std::string> contents = ReadSmallFile(word.substr(1));
      if (!contents) return std::nullopt;
      for (std::string& name : ListFileNames(*contents)) args.names.push_back(std::move(name));
    } else if (NameIsPlain(word)) {
      args.names.push_back(word);
    }
  }
  return args;
}

std::string FileNamePart(std::string_view name) {
  const std::size_t slash = name.find_last_of("/\\");
  const std::string_view part = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (!NameIsPlain(part) || part == "." || part == "..") return {};
  return std::string(part);
}

std::string NotAnOption(std::string path) {
  if (!path.empty() && path[0] == '-') path.insert(0, "./");
  return path;
}

}  // namespace kelvane::archivers
