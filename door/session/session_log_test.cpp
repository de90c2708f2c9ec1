// The log's lines for a session's start and end, through the door's run on
// fakes: a board below a scratch directory mapped as drive C:, the door as
// C:\DOORS\KELVANE.EXE, RA=C:\RA.
#include "door/session/session_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "door/session/door_end.h"
#include "door/session/door_run.h"
#include "door/session/testing/fake_door.h"
#include "testsupport/config_writer.h"
#include "testsupport/host_files.h"
#include "testsupport/program_drives.h"
#include "testsupport/session_writer.h"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

constexpr char kLanguage[] = "; Kelvane texts\r\nChat\r\nNo room\r\n";
constexpr char kStamp[] = "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ";

class SessionLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_.emplace('C', root());
    testsupport::ConfigSpec config;
    config.language_file = "C:\\DOORS\\KELVANE.TXT";
    testsupport::WriteHostFile(root() / "DOORS" / "KELVANE.CFG", testsupport::EncodeConfig(config));
    testsupport::WriteHostFile(root() / "DOORS" / "KELVANE.TXT", std::string_view(kLanguage));
    fs::create_directories(root() / "TEMP");
    exit_info_.user_name = "J\x94rg \x1b[2JCaller";  // Jörg in CP437, and an escape sequence
    exit_info_.minutes_used = 5;
    exit_info_.minutes_left = 45;
    testsupport::WriteHostFile(root() / "RA" / "NODE2" / "EXITINFO.BBS", testsupport::EncodeExitInfo(exit_info_));
  }
  void TearDown() override { drive_.reset(); }

  const fs::path& root() const { return scratch_.path(); }

  // Runs the door with `words`; `mode` is its LIST mode, `prepare` changes
  // the session before the run.
  std::vector<std::string> Run(std::vector<std::string> words, DoorStep mode = {},
                               const std::function<void(DoorSession&)>& prepare = {}) {
    fake_ = std::make_unique<testing::FakeDoor>(std::move(words));
    DoorSession& door = fake_->door;
    door.paths = DeriveProgramPaths("C:\\DOORS\\KELVANE.EXE", "C:\\RA", "C:\\TEMP");
    door.paths.drives = platform::ProgramDrives();
    door.paths.temp_dir_variable = "TEMP";
    door.stages.modes[0] = std::move(mode);
    if (prepare) prepare(door);
    code_ = RunDoor(door);
    std::vector<std::string> lines;
    for (std::string line : fake_->log.lines()) {
      EXPECT_THAT(line, MatchesRegex(std::string(kStamp) + "node [0-9]+ .*\n"));
      line.erase(0, line.find(' ', line.find(" node ") + 6) + 1);
      line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }

  testsupport::ScratchDir scratch_{"session-log"};
  std::optional<testsupport::ProgramDrive> drive_;  // C: mapped for the test
  testsupport::ExitInfoSpec exit_info_;
  std::unique_ptr<testing::FakeDoor> fake_;
  int code_ = -1;
};

TEST_F(SessionLogTest, ASessionHasAStartAndAnEndLine) {
  const std::vector<std::string> lines = Run({"/M2", "/LIST"}, {}, [](DoorSession& door) {
    door.hooks.tagged_files = [](DoorSession&) { return std::size_t{2}; };
  });
  EXPECT_EQ(code_, 0);
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0],
            "start \"/M2 /LIST\": J\xC3\xB6rg  [2JCaller, remote on standard input and output, 45 minutes "
            "left, 2000 kb to download, temporary directory " +
                (root() / "TEMP").string() + " (TEMP)");
  EXPECT_EQ(lines[1], "end 0 (normal end): J\xC3\xB6rg  [2JCaller, 5 minutes used, 45 left, 2 files tagged");
}

// Each way a session ends: the code, what it means, the caller's minutes as
// written back, the tags and the error line with where the door looked.
TEST_F(SessionLogTest, TheEndLineSaysHowTheSessionEnded) {
  struct Case {
    const char* name;
    DoorStep mode;
    const char* end;
  };
  const std::vector<Case> cases = {
      {"carrier lost", [](DoorSession&) { EndDoor(kExitCarrierLost); },
       "end 101 (carrier lost): J\xC3\xB6rg  [2JCaller, 5 minutes used, 45 left, 1 file tagged (not handed to the "
       "BBS): Carrier lost"},
      {"time limit", [](DoorSession&) { EndDoor(kExitTimeLimit); },
       "end 104 (time limit): J\xC3\xB6rg  [2JCaller, 5 minutes used, 45 left, 1 file tagged (not handed to the "
       "BBS): Timelimit exceeded"},
      {"fatal error", [](DoorSession&) { FatalError("Unable to open FILES.RA", "/srv/ra/FILES.RA: File not found"); },
       "end 199 (fatal error): J\xC3\xB6rg  [2JCaller, 5 minutes used, 45 left, 1 file tagged (not handed to the "
       "BBS): Unable to open FILES.RA (/srv/ra/FILES.RA: File not found)"},
      {"write fault",
       [](DoorSession&) {
         EndOnFileError({platform::DosError::kWriteFault, platform::FileOperation::kWrite, "C:\\RA\\NODE2\\X.RA"});
       },
       nullptr},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = Run({"/M2", "/LIST"}, c.mode, [](DoorSession& door) {
      door.hooks.tagged_files = [](DoorSession&) { return std::size_t{1}; };
    });
    ASSERT_EQ(lines.size(), 2u) << c.name;
    if (c.end != nullptr) {
      EXPECT_EQ(lines[1], c.end) << c.name;
    } else {
      // The number of a write fault is also the code of a lost carrier.
      EXPECT_EQ(lines[1],
                "end 101 (DOS error: Disk write error): J\xC3\xB6rg  [2JCaller, 5 minutes used, 45 left, 1 "
                "file tagged (not handed to the BBS): 101 writing C:\\RA\\NODE2\\X.RA (" +
                    (root() / "RA" / "NODE2" / "X.RA").string() + ")")
          << c.name;
    }
  }
}

// A start that ends before any caller is known logs one line: the command
// line, and what the door looked for where.
TEST_F(SessionLogTest, EveryStartErrorSaysWhatWasLookedForAndWhere) {
  const std::string doors = (root() / "DOORS").string();
  const std::string node2 = (root() / "RA" / "NODE2").string();
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::function<void(DoorSession&)> prepare;
    int code;
    std::string end;
  };
  const std::vector<Case> cases = {
      {"a word without prefix",
       {"/M2", "LIST"},
       {},
       102,
       "end 102 (bad command line) \"/M2 LIST\": Incorrect commandline"},
      {"no configuration",
       {"/M2"},
       [&](DoorSession&) { fs::remove(doors + "/KELVANE.CFG"); },
       199,
       "end 199 (fatal error) \"/M2\": Configurationfile not found !! \"KELVANE.CFG\" (looked for " + doors +
           "/KELVANE.CFG)"},
      {"no language file",
       {"/M2"},
       [&](DoorSession&) { fs::remove(doors + "/KELVANE.TXT"); },
       199,
       "end 199 (fatal error) \"/M2\": Language file C:\\DOORS\\KELVANE.TXT not found ... (looked for " + doors +
           "/KELVANE.TXT)"},
      {"no EXITINFO.BBS",
       {"/M2"},
       [&](DoorSession&) { fs::remove(node2 + "/EXITINFO.BBS"); },
       103,
       "end 103 (EXITINFO.BBS not found) \"/M2\": Exitinformation not found (no exitinfo.bbs or EXITINFO.BBS (in any "
       "case) in " +
           node2 + ")"},
      {"no node directory",
       {"/M7"},
       {},
       103,
       "end 103 (EXITINFO.BBS not found) \"/M7\": Exitinformation not found (the session directory " +
           (root() / "RA" / "NODE7").string() + " is not there)"},
      {"a session directory on an unmapped drive",
       {"/M2"},
       [](DoorSession& door) {
         door.paths = DeriveProgramPaths("C:\\DOORS\\KELVANE.EXE", "Q:\\RA", "C:\\TEMP");
         door.paths.drives = platform::ProgramDrives();
       },
       103,
       "end 103 (EXITINFO.BBS not found) \"/M2\": Exitinformation not found (the session directory Q:\\RA\\NODE2\\ "
       "(drive Q: is not mapped: KELVANE_DRIVE_Q is not set) is not there)"},
      {"a short EXITINFO.BBS",
       {"/M2"},
       [&](DoorSession&) { fs::resize_file(node2 + "/EXITINFO.BBS", 100); },
       100,
       "end 100 (DOS error: Disk read error) \"/M2\": 100 reading C:\\RA\\NODE2\\EXITINFO.BBS (" + node2 +
           "/EXITINFO.BBS)"},
      {"neither RA nor ELEBBS",
       {"/M2"},
       [](DoorSession& door) { door.paths.no_system_dir = true; },
       199,
       "end 199 (fatal error) \"/M2\": Neither RA nor ELEBBS is set: the door needs the BBS's system directory (RA "
       "names it for RemoteAccess, ELEBBS for EleBBS; set one in the door's environment)"},
      {"a descriptor that is not open",
       {"/M2", "/H9"},
       [](DoorSession& door) { door.host.line_problem = "/H9: descriptor 9 is not open"; },
       199,
       "end 199 (fatal error) \"/M2 /H9\": /H9: descriptor 9 is not open (the BBS hands the caller's connection "
       "over on the descriptor /H names)"},
  };
  for (const Case& c : cases) {
    SetUp();
    const std::vector<std::string> lines = Run(c.words, {}, c.prepare);
    EXPECT_EQ(code_, c.code) << c.name;
    ASSERT_FALSE(lines.empty()) << c.name;
    EXPECT_EQ(lines.back(), c.end) << c.name;
    for (const std::string& line : lines) EXPECT_THAT(line, ::testing::Not(HasSubstr("start"))) << c.name;
  }
}

}  // namespace
}  // namespace kelvane
