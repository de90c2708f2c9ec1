// A lister on a board, for the lister's tests: a RemoteAccess board written
// by the fixture writers below a scratch directory that stands for drive
// C:, and a door session on fakes configured for it, with the caller's line
// in use. Start() leaves the door as the start stage leaves it (tag list
// read, current area found); the test then loads, draws and types keys.
//
// Caller() is the caller's screen: an ANSI terminal model fed with every
// byte the door sent. ScreensAgree compares it with the local screen, cell
// by cell, characters and colours, on rows 1 to 24.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "door/lister/lister_state.h"
#include "door/lister/lister_wiring.h"
#include "door/session/door_session.h"
#include "door/session/program_paths.h"
#include "door/session/testing/fake_door.h"
#include "platform/text_screen.h"
#include "testsupport/ansi_screen_model.h"
#include "testsupport/board_builder.h"
#include "testsupport/config_writer.h"
#include "testsupport/host_files.h"
#include "testsupport/program_drives.h"
#include "testsupport/session_writer.h"

namespace kelvane::testing {

// Texts 1 to 15 of a language file; with no text 16 no idle tip is shown.
inline constexpr std::string_view kListerTexts =
    "; test texts\r\n"
    "Chat time\r\n"
    "Not enough allowance\r\n"
    "No areas\r\n"
    "No groups\r\n"
    "No help here\r\n"
    "Nothing tagged\r\n"
    "Up/Down, D deletes, Enter returns\r\n"
    "Viewer starts\r\n"
    "Keyword?\r\n"
    "All searched\r\n"
    "Nothing found\r\n"
    "Date?\r\n"
    "Goodbye now\r\n"
    "unused 14\r\n"
    "unused 15\r\n";

inline ::testing::AssertionResult ScreensAgree(const platform::TextScreen& local,
                                               const testsupport::AnsiScreenModel& caller) {
  for (int row = 1; row < platform::kScreenRows; ++row) {
    for (int column = 1; column <= platform::kScreenColumns; ++column) {
      const platform::ScreenCell mine = local.CellAt(column, row);
      const testsupport::AnsiScreenModel::Cell& theirs = caller.At(column, row);
      if (mine.ch != static_cast<std::uint8_t>(theirs.ch) || mine.attribute != theirs.attribute) {
        std::ostringstream out;
        out << "cell (" << column << ", " << row << "): local '" << static_cast<char>(mine.ch) << "' attribute "
            << int{mine.attribute} << ", caller '" << theirs.ch << "' attribute " << int{theirs.attribute}
            << "\n local:  " << local.RowText(row) << "\n caller: " << caller.Row(row);
        return ::testing::AssertionFailure() << out.str();
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Two caller's screens hold the same characters and colours in columns 1
// to 79 of rows 1 to 24 (what the chat key paints back).
inline ::testing::AssertionResult SameWindow(const testsupport::AnsiScreenModel& before,
                                             const testsupport::AnsiScreenModel& after) {
  for (int row = 1; row < platform::kScreenRows; ++row) {
    for (int column = 1; column < platform::kScreenColumns; ++column) {
      const testsupport::AnsiScreenModel::Cell& a = before.At(column, row);
      const testsupport::AnsiScreenModel::Cell& b = after.At(column, row);
      if (a.ch != b.ch || a.attribute != b.attribute) {
        return ::testing::AssertionFailure() << "cell (" << column << ", " << row << ")\n before: " << before.Row(row)
                                             << "\n after:  " << after.Row(row);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Row text without trailing blanks.
inline std::string Trimmed(std::string row) {
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

class ListerFixture : public ::testing::Test {
 protected:
  ListerFixture() {
    drive_.emplace('C', scratch_.path());
    exit_info.download_limit = 2000;
  }
  ~ListerFixture() override { drive_.reset(); }

  // Area 1, "Test area", with these files.
  void AddArea(std::vector<testsupport::FileSpec> files, std::uint16_t number = 1, std::string name = "Test area",
               testsupport::AreaFilesOnDisk on_disk = testsupport::AreaFilesOnDisk::kHeaderAndText) {
    testsupport::AreaSpec area;
    area.number = number;
    area.name = std::move(name);
    area.path = "C:\\FILES\\AREA" + std::to_string(number) + "\\";
    board.AddArea(area, std::move(files), on_disk);
  }

  // Writes the board and the help file and makes the door; ListerStart has
  // run unless `run_start` is false.
  DoorSession& Start(bool run_start = true) {
    board.SetExitInfo(exit_info);
    board.Write();
    if (help_file) testsupport::WriteHostFile(scratch_.path() / "DOORS" / "KELVANE.NFO", std::string_view(*help_file));
    fake = std::make_unique<FakeDoor>(std::vector<std::string>{"/LIST"});
    DoorSession& d = fake->door;
    const testsupport::Bytes config_bytes = testsupport::EncodeConfig(config);
    std::memcpy(RecordBytes(d.config), config_bytes.data(), kConfigRecordSize);
    d.language.Parse(language);
    d.paths = DeriveProgramPaths("C:\\DOORS\\KELVANE.EXE", "C:\\RA", "C:\\TEMP");
    d.paths.drives = platform::ProgramDrives();
    ExitInfo record;
    const testsupport::Bytes info = testsupport::EncodeExitInfo(exit_info);
    std::copy(info.begin(), info.end(), record.bytes().begin());
    fake->StartSession(/*local=*/false, record);
    d.current_area = record.FileArea();
    BindListerActions(d);
    if (run_start) ListerStart(d);
    fake->link.ClearSent();
    caller_ = testsupport::AnsiScreenModel();
    fed_ = 0;
    return d;
  }

  DoorSession& door() { return fake->door; }
  ListerState& lister() { return Lister(fake->door); }

  // The caller's screen after everything sent so far.
  const testsupport::AnsiScreenModel& Caller() {
    const std::vector<std::string>& sends = fake->link.sends();
    for (; fed_ < sends.size(); ++fed_) caller_.Feed(sends[fed_]);
    return caller_;
  }
  // Both screens show the same on rows 1 to 24.
  ::testing::AssertionResult Agree() { return ScreensAgree(door().screen, Caller()); }

  std::string LocalRow(int row) { return Trimmed(door().screen.RowText(row)); }
  std::uint8_t LocalAttribute(int column, int row) { return door().screen.CellAt(column, row).attribute; }

  // Everything sent since the last ClearSent, as one string.
  std::string Sent() { return fake->link.Sent(); }
  void ClearSent() {
    Caller();
    fake->link.ClearSent();
    fed_ = 0;
  }

  // The caller types these bytes at the door's next waits, one key a wait.
  void TypeWhenIdle(std::vector<std::string> keys) {
    for (std::string& key : keys) fake->WhenIdle([this, key] { fake->link.Type(key); });
  }

  const std::filesystem::path& root() const { return scratch_.path(); }

  testsupport::ScratchDir scratch_{"lister-test"};
  std::optional<testsupport::ProgramDrive> drive_;  // C: mapped for the test
  testsupport::BoardBuilder board{scratch_.path()};
  testsupport::ExitInfoSpec exit_info;
  testsupport::ConfigSpec config;
  std::string language{kListerTexts};
  std::optional<std::string> help_file;
  std::unique_ptr<FakeDoor> fake;

 private:
  testsupport::AnsiScreenModel caller_;
  std::size_t fed_ = 0;
};

// A file of one or more description lines.
inline testsupport::FileSpec File(std::string name, std::vector<std::string> lines, std::int32_t size = 1000,
                                  std::uint16_t downloads = 0) {
  testsupport::FileSpec file;
  file.name = std::move(name);
  file.description = std::move(lines);
  file.size = size;
  file.download_count = downloads;
  return file;
}

// `count` files FILE1.ZIP, FILE2.ZIP, ... of one line each.
inline std::vector<testsupport::FileSpec> NumberedFiles(int count, std::int32_t size = 2048) {
  std::vector<testsupport::FileSpec> files;
  for (int i = 1; i <= count; ++i) {
    files.push_back(File("FILE" + std::to_string(i) + ".ZIP", {"Description of file " + std::to_string(i)}, size));
  }
  return files;
}

}  // namespace kelvane::testing
