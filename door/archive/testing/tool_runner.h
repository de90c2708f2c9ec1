// Running the Debian archivers and listers from tests, in temporary
// directories.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane::archive_testing {

// Whether a program of this name is found on PATH.
bool ToolInstalled(std::string_view program);

struct ToolResult {
  bool started = false;
  int exit_code = -1;
  std::string output;  // what the program wrote to its standard output
  std::string errors;  // and to its standard error
};

// Runs arguments[0] (looked up on PATH) with the other arguments in
// `directory`, both outputs captured through pipes. Standard input is empty,
// or a pipe that delivers `standard_input` and then its end.
ToolResult RunTool(const std::filesystem::path& directory, const std::vector<std::string>& arguments,
                   std::string_view standard_input = {});

// A fresh directory under /tmp (short, so that paths inside it stay well
// below the 127 characters an archive path may have), removed with
// everything in it when the object goes.
class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

void WriteBytes(const std::filesystem::path& file, std::string_view bytes);
std::string ReadBytes(const std::filesystem::path& file);

}  // namespace kelvane::archive_testing
