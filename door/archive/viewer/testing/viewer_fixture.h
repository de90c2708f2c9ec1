// The built-in viewer on a board, for the viewer's tests: the lister's
// fixture (a board below a scratch drive C:, a door session on fakes with
// the caller's line in use) with the viewer wired in, the door's own
// viewer configured (ExternalViewer empty), the archiver wrappers of the
// build on the archivers' PATH, and helpers that make archives with the
// real archivers and put files into area 1.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "door/archive/testing/archivers.h"
#include "door/archive/testing/tool_runner.h"
#include "door/archive/viewer/archive_view.h"
#include "door/archive/viewer/viewer_state.h"
#include "door/archive/viewer/viewer_wiring.h"
#include "door/lister/testing/lister_fixture.h"
#include "platform/spawn.h"
#include "testsupport/host_files.h"

namespace kelvane::testing {

class ViewerFixture : public ListerFixture {
 protected:
  ViewerFixture() { config.external_viewer = ""; }

  // Starts the door on the board with the viewer wired in; child programs
  // run for real.
  DoorSession& StartViewer() {
    DoorSession& d = Start();
    d.host.spawner = &spawner_;
    WireViewer(d);
    Viewer(d).extraction.archiver_dir = (std::filesystem::path(KELVANE_BINARY_DIR) / "bin" / "archivers").string();
    return d;
  }

  // An archive made by a real archiver from a tree of files; its bytes.
  // Empty (and the test skipped by the caller) when the archiver is missing.
  static std::string MakeArchive(archive_testing::Archiver archiver,
                                 const std::vector<archive_testing::SourceFile>& files, const std::string& name,
                                 const std::vector<std::string>& switches = {}) {
    if (!archive_testing::ToolInstalled(archive_testing::ArchiverProgram(archiver))) return {};
    archive_testing::TempDirectory work;
    archive_testing::WriteTree(work.path(), files);
    const std::string made =
        archive_testing::RunArchiver(archiver, work.path(), name, archive_testing::PathsOf(files), switches);
    EXPECT_EQ(made, "") << archive_testing::ArchiverName(archiver);
    return archive_testing::ReadBytes(work / name);
  }

  // A file of area 1 with these bytes (written when the board is written).
  static testsupport::FileSpec AreaFile(std::string name, std::string bytes,
                                        std::vector<std::string> lines = {"A file"}) {
    testsupport::FileSpec file = File(std::move(name), std::move(lines), static_cast<std::int32_t>(bytes.size()));
    file.content = std::move(bytes);
    return file;
  }

  // C:\FILES\AREA1\ + name.
  static std::string AreaPath(std::string_view name) { return "C:\\FILES\\AREA1\\" + std::string(name); }
  std::filesystem::path SessionHostDir() { return board.SessionHostDir(0); }
  std::filesystem::path TempHostDir() { return root() / "TEMP"; }

  // Types the keys one a wait: the caller's bytes, or "ESC" for the sysop's
  // Esc key (a caller's lone ESC waits for the bytes of a cursor key).
  // `before_key` runs just before each key is typed, with its number from 0.
  void TypeKeys(const std::vector<std::string>& keys, std::function<void(std::size_t)> before_key = {}) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      fake->WhenIdle([this, key = keys[i], i, before_key] {
        if (before_key) before_key(i);
        if (key == "ESC") {
          fake->keyboard.Type("\x1b");
        } else {
          fake->link.Type(key);
        }
      });
    }
  }

  // Types `key` at the first wait at which `ready` holds (for a key after a
  // message, whose animation may take a key typed while it runs).
  void TypeWhen(std::function<bool()> ready, std::string key) {
    fake->WhenIdle([this, ready, key] {
      if (!ready()) {
        TypeWhen(ready, key);
        return;
      }
      fake->link.Type(key);
    });
  }

  // Views area 1's file `name` with the keys typed one a wait. Before each
  // key the local rows 1 to 24 (screens_) and the screen memory (images_)
  // are kept, the screens compared, and `probe` (when set) run.
  void View(const std::string& name, const std::vector<std::string>& keys) {
    TypeKeys(keys, [this](std::size_t i) {
      screens_.push_back(LocalRows(1, 24));
      images_.push_back(door().screen.Save());
      const ::testing::AssertionResult agreed = Agree();
      if (!agreed) ADD_FAILURE() << "before key " << i << ": " << agreed.message();
      if (probe) probe(i);
    });
    ViewFile(door(), AreaPath(name));
    EXPECT_EQ(fake->idle_actions_left(), 0u) << "keys left over";
    EXPECT_EQ(lister().MenuKey, 0);
  }

  // The attribute of a cell of the screen before key `key`.
  std::uint8_t AttributeAt(std::size_t key, int column, int row) {
    return images_[key][static_cast<std::size_t>((row - 1) * 80 + column - 1) * 2 + 1];
  }

  // Whether the screens before keys a and b show the same in rows 1 to 24,
  // columns 1 to 79 (what a screen file puts back).
  ::testing::AssertionResult SameScreens(std::size_t a, std::size_t b) {
    for (int row = 1; row <= 24; ++row) {
      for (int column = 1; column <= 79; ++column) {
        const std::size_t at = static_cast<std::size_t>((row - 1) * 80 + column - 1) * 2;
        if (images_[a][at] != images_[b][at] || images_[a][at + 1] != images_[b][at + 1]) {
          return ::testing::AssertionFailure()
                 << "cell " << column << "," << row << ":\n " << screens_[a][row - 1] << "\n " << screens_[b][row - 1];
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  std::vector<std::vector<std::string>> screens_;
  std::vector<platform::ScreenImage> images_;
  std::function<void(std::size_t)> probe;
  platform::ProcessSpawner spawner_;

  // Rows of the local screen as text, trimmed.
  std::vector<std::string> LocalRows(int first, int last) {
    std::vector<std::string> rows;
    for (int row = first; row <= last; ++row) rows.push_back(LocalRow(row));
    return rows;
  }
};

}  // namespace kelvane::testing
