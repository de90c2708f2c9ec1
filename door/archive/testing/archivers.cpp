/*
 * Puts small file trees on disk and packs them by running command-line archivers. Each Archiver
 * value has a row in one table with its program, command word and switches; RunArchiver joins that
 * row with the caller's names into an argument list for RunTool. WriteTree has to fill the
 * directory first, since the names from PathsOf are relative to it. RunZipOnPipe works without the
 * table and hands zip its data directly.
 */
#include "door/archive/testing/archivers.h"

#include <array>
#include <cstdio>

#include "door/archive/testing/tool_runner.h"

namespace kelvane::archive_testing {
namespace {

namespace fs = std::filesystem;

struct ArchiverCommand {
  Archiver archiver;
  std::string_view name;
  std::string program;
  std::string command;  // the command word, if the program takes one
  std::vector<std::string> switches;
  bool to_standard_output;  // the archive is written to a pipe ("-")
};

// Built on the first call and kept until the program exits, which is why CommandOf can return
// references into it and ArchiverProgram and ArchiverName can return views.
const std::vector<ArchiverCommand>& Commands() {
  static const std::vector<ArchiverCommand> commands = {
      {Archiver::kZip, "zip", "zip", "", {"-q", "-X"}, false},
      {Archiver::kZipStored, "zip -0", "zip", "", {"-q", "-X", "-0"}, false},
      {Archiver::kZipStreamed, "zip to a pipe", "zip", "", {"-q", "-X", "-fz-"}, true},
      {Archiver::kArj, "arj", "arj", "a", {"-y"}, false},
      {Archiver::kArjStored, "arj -m0", "arj", "a", {"-y", "-m0"}, false},
      {Archiver::kLhaLevel0, "lha level 0", "lha", "a0", {}, false},
      {Archiver::kLhaLevel1, "lha level 1", "lha", "a1", {}, false},
      {Archiver::kLhaLevel2, "lha level 2", "lha", "a2", {}, false},
      {Archiver::kLhaStored, "lha -lh0-", "lha", "az1", {}, false},
      {Archiver::kArc, "arc", "arc", "a", {}, false},
      {Archiver::kArcStored, "arc stored", "arc", "as", {}, false},
      {Archiver::kSevenZip, "7z", "7zz", "a", {"-bd", "-y"}, false},
      {Archiver::kSevenZipStored, "7z -mx0", "7zz", "a", {"-bd", "-y", "-mx0"}, false},
      {Archiver::kSevenZipNonSolid, "7z -ms=off", "7zz", "a", {"-bd", "-y", "-ms=off"}, false},
      {Archiver::kSevenZipLzma, "7z -m0=lzma", "7zz", "a", {"-bd", "-y", "-m0=lzma"}, false},
      {Archiver::kSevenZipPlainHeader, "7z -mhc=off", "7zz", "a", {"-bd", "-y", "-mhc=off"}, false},
  };
  return commands;
}

const ArchiverCommand& CommandOf(Archiver archiver) {
  for (const ArchiverCommand& command : Commands()) {
    if (command.archiver == archiver) return command;
  }
  // A value without a row gets the first one, plain zip, so the reference is bound to a row in
  // either case.
  return Commands().front();
}

}  // namespace

void WriteTree(const fs::path& root, const std::vector<SourceFile>& files) {
  for (const SourceFile& file : files) {
    const fs::path path = root / file.path;
    // An entry such as "DOCS/" makes only the directory; its content is ignored.
    if (!file.path.empty() && file.path.back() == '/') {
      fs::create_directories(path);
      continue;
    }
    fs::create_directories(path.parent_path());
    WriteBytes(path, file.content);
  }
}

std::vector<SourceFile> NumberedFiles(int count, std::string_view prefix) {
  std::vector<SourceFile> files;
  for (int i = 1; i <= count; ++i) {
    std::array<char, 16> number{};
    std::snprintf(number.data(), number.size(), "%03d", i);
    // Text that every archiver compresses well (jlha stores an entry that
    // does not shrink with a header claiming bytes it does not write).
    std::string content;
    // Between 4 and 8 lines, each 28 bytes while the number has three digits: file 7 gets 4 + 2 =
    // 6 lines, 168 bytes. Sizes repeat every five files, but the number keeps the contents
    // different.
    for (int line = 0; line < 4 + i % 5; ++line)
      content += "File number " + std::string(number.data()) + " of the set.\n";
    files.push_back({std::string(prefix) + number.data() + ".TXT", content});
  }
  return files;
}

std::vector<std::string> PathsOf(const std::vector<SourceFile>& files) {
  std::vector<std::string> paths;
  for (const SourceFile& file : files) paths.push_back(file.path);
  return paths;
}

std::string_view ArchiverProgram(Archiver archiver) {
  return CommandOf(archiver).program;
}

std::string_view ArchiverName(Archiver archiver) {
  return CommandOf(archiver).name;
}

std::string RunArchiver(Archiver archiver, const fs::path& directory, const std::string& archive_name,
                        const std::vector<std::string>& names, const std::vector<std::string>& switches) {
  const ArchiverCommand& command = CommandOf(archiver);
  std::vector<std::string> arguments = {command.program};
  if (!command.command.empty()) arguments.push_back(command.command);
  arguments.insert(arguments.end(), command.switches.begin(), command.switches.end());
  // The caller's switches must go in before the "--" that 7zz gets next, behind which nothing is
  // read as a switch.
  arguments.insert(arguments.end(), switches.begin(), switches.end());
  // 7-Zip would read a name starting with "-" as a switch.
  if (command.program == "7zz") arguments.push_back("--");
  // For kArj and one file the list is now: arj a -y X.ARJ, with A.TXT still to come. In this place
  // "-" makes zip write the archive to standard output.
  arguments.push_back(command.to_standard_output ? "-" : archive_name);
  arguments.insert(arguments.end(), names.begin(), names.end());
  const ToolResult result = RunTool(directory, arguments);
  if (!result.started) return command.program + " could not be started";
  if (result.exit_code != 0) return command.program + " failed: " + result.output + result.errors;
  // zip was not given the archive's name here, so the file is made from the captured output, and
  // only after a zero exit code.
  if (command.to_standard_output) WriteBytes(directory / archive_name, result.output);
  return {};
}

std::string RunZipOnPipe(const fs::path& directory, const std::string& archive_name, std::string_view content,
                         const std::vector<std::string>& switches) {
  std::vector<std::string> arguments = {"zip", "-q", "-X"};
  arguments.insert(arguments.end(), switches.begin(), switches.end());
  arguments.push_back(archive_name);
  // Here "-" stands among the input names, so zip reads the content from standard input; in
  // RunArchiver it takes the archive's place and means output.
  arguments.push_back("-");
  const ToolResult result = RunTool(directory, arguments, content);
  if (!result.started) return "zip could not be started";
  if (result.exit_code != 0) return "zip failed: " + result.output + result.errors;
  return {};
}

}  // namespace kelvane::archive_testing
