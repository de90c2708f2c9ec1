/*
 * Runs lsar with JSON output on one archive and parses what it prints, giving no entries as soon
 * as a step fails and, except when lsar is not installed, a text that says which step it was.
 */
#include "door/archive/testing/lsar_listing.h"

#include <string>

#include "door/archive/testing/tool_runner.h"

namespace kelvane::archive_testing {

std::optional<std::vector<LsarEntry>> LsarList(const std::filesystem::path& archive, std::string* why) {
  if (!ToolInstalled("lsar")) return std::nullopt;
  const ToolResult result = RunTool(archive.parent_path(), {"lsar", "-j", archive.string()});
  const auto failed = [&](const char* what) {
    if (why != nullptr) {
      *why = std::string(what) + " (exit code " + std::to_string(result.exit_code) +
             "); standard output: " + result.output.substr(0, 300) +
             "; standard error: " + result.errors.substr(0, 300);
    }
    return std::nullopt;
  };
  // Checked before the exit code, which says nothing about lsar if it never ran.
  if (!result.started) return failed("lsar did not start");
  if (result.exit_code != 0) return failed("lsar failed");
  std::optional<std::vector<LsarEntry>> entries = archivers::ParseLsarJson(result.output);
  if (!entries) return failed("lsar wrote no listing of contents");
  return entries;
}

}  // namespace kelvane::archive_testing
