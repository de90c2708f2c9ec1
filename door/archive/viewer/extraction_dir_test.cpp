// The node's extraction directory in a TEMP that others write in: swapped
// for a symlink while the door extracts, planted before the door comes to
// it, and left behind by a door killed on the way.
#include "door/archive/viewer/extraction_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "door/archive/testing/zip_writer.h"
#include "door/archive/viewer/testing/viewer_fixture.h"
#include "door/archive/viewer/viewer_wiring.h"
#include "door/session/door_end.h"
#include "testsupport/host_files.h"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using archive_testing::MakeStoredZip;

class ExtractionDirTest : public testing::ViewerFixture {
 protected:
  void SetUp() override {
    if (!archive_testing::ToolInstalled("unzip")) GTEST_SKIP() << "unzip is not installed";
    fs::create_directories(TempHostDir());
    // Somewhere the door must never write or delete: a tree like the one
    // the door would make, holding a decoy archive and a file to lose.
    const std::string decoy = MakeStoredZip({{"README.TXT", "Decoy\r\n"}});
    testsupport::WriteHostFile(Outside() / "1" / "INNER.ZIP", std::string_view(decoy));
    testsupport::WriteHostFile(Outside() / "1" / "README.TXT", std::string_view("Victim\r\n"));
    testsupport::WriteHostFile(Outside() / "VICTIM.TXT", std::string_view("Victim\r\n"));
    outside_before_ = OutsideNow();
  }

  fs::path Outside() { return root() / "OUTSIDE"; }

  // Every path below OUTSIDE with the bytes of each file.
  std::set<std::string> OutsideNow() {
    std::set<std::string> now;
    for (const std::string& path : testsupport::HostTree(Outside())) {
      const fs::path full = Outside() / path;
      now.insert(fs::is_regular_file(full) ? path + "=" + archive_testing::ReadBytes(full) : path);
    }
    return now;
  }

  // The names directly in TEMP.
  std::set<std::string> TempNames() {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(TempHostDir())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  std::set<std::string> outside_before_;
};

// Another user who owns TEMP swaps KVL0 with a symlink to OUTSIDE over and
// over (renameat2 RENAME_EXCHANGE), while the door extracts the inner
// archive of an archive and a text of it again and again and, at the end,
// removes its directory. Whatever it meets under the name, the door works
// in the directory it holds.
TEST_F(ExtractionDirTest, ADirectorySwappedForASymlinkWhileTheDoorExtractsIsNeverFollowed) {
  const std::string inner = MakeStoredZip({{"README.TXT", "Read me\r\n"}});
  AddArea({AreaFile("OUTER.ZIP", MakeStoredZip({{"INNER.ZIP", inner}}))});
  StartViewer();
  fs::create_directory_symlink(Outside(), TempHostDir() / "DECOY");

  // Swaps the two names until it goes, also when the door ends meanwhile.
  class Racer {
   public:
    Racer(std::string a, std::string b) : a_(std::move(a)), b_(std::move(b)), thread_([this] { Run(); }) {}
    ~Racer() { Stop(); }
    long Stop() {
      stop_ = true;
      if (thread_.joinable()) thread_.join();
      return swaps_;
    }

   private:
    void Run() {
      while (!stop_.load()) {
        if (renameat2(AT_FDCWD, a_.c_str(), AT_FDCWD, b_.c_str(), RENAME_EXCHANGE) == 0) ++swaps_;
      }
    }
    std::string a_, b_;
    std::atomic<bool> stop_{false};
    long swaps_ = 0;
    std::thread thread_;
  };
  Racer racer((TempHostDir() / "KVL0").string(), (TempHostDir() / "DECOY").string());

  constexpr int kRounds = 60;
  std::vector<std::string> keys;
  for (int round = 0; round < kRounds; ++round) {
    for (const char* key : {"\r", "\r", "\r", "q"}) keys.emplace_back(key);
  }
  keys.emplace_back("q");
  try {
    View("OUTER.ZIP", keys);
    RemoveViewerFiles(door());
  } catch (const DoorEnd& end) {
    ADD_FAILURE() << "the door ended with " << end.code << ": " << end.error_text;
  }
  const long swaps = racer.Stop();

  EXPECT_GT(swaps, 2000) << "the racer had the time it needed";
  for (int round = 0; round < kRounds && screens_.size() > static_cast<std::size_t>(round * 4 + 2); ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(screens_[round * 4 + 1][0], "   View: INNER.ZIP");
    EXPECT_EQ(screens_[round * 4 + 2][2], "Read me");
  }
  EXPECT_EQ(OutsideNow(), outside_before_) << "nothing written or deleted outside";
  EXPECT_EQ(Sent().find("Decoy"), std::string::npos);
  EXPECT_EQ(Sent().find("Victim"), std::string::npos);
}

// Anyone who may write in TEMP may plant KVL0 before the door comes: it is
// left as it is, and the door extracts into a private directory of its own
// beside it, which goes at the end.
TEST_F(ExtractionDirTest, ANamePlantedInTheNodesPlaceIsLeftAloneAndAPrivateOneUsedBeside) {
  struct Case {
    std::string what;
    std::function<void(const fs::path&)> plant;
    std::string logged;  // what the log says stood there
  };
  const std::vector<Case> cases{
      {"a symlink to another directory", [this](const fs::path& at) { fs::create_directory_symlink(Outside(), at); },
       "a symlink"},
      {"a symlink to nowhere", [](const fs::path& at) { fs::create_symlink("/no/such/dir", at); }, "a symlink"},
      {"a file", [](const fs::path& at) { testsupport::WriteHostFile(at, std::string_view("planted")); }, "a file"},
      {"a FIFO", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0666), 0); }, "a FIFO"},
      {"another user's directory",
       [](const fs::path& at) {
         fs::create_directory(at);
         testsupport::WriteHostFile(at / "THEIRS.TXT", std::string_view("theirs"));
         ASSERT_EQ(chown(at.c_str(), 65534, 65534), 0);
         ASSERT_EQ(chown((at / "THEIRS.TXT").c_str(), 65534, 65534), 0);
       },
       "a directory of user 65534"},
  };
  AddArea({AreaFile("A.ZIP", MakeStoredZip({{"A.TXT", "Text of A\r\n"}}))});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.what == "another user's directory" && geteuid() != 0) continue;
    fs::remove_all(TempHostDir());
    fs::create_directories(TempHostDir());
    const fs::path planted = TempHostDir() / "KVL0";
    c.plant(planted);
    struct stat before {};
    ASSERT_EQ(lstat(planted.c_str(), &before), 0);
    StartViewer();
    std::set<std::string> names_meanwhile;
    probe = [&](std::size_t key) {
      if (key == 1) names_meanwhile = TempNames();
    };
    screens_.clear();
    images_.clear();
    View("A.ZIP", {"\r", "\r", "q"});
    ASSERT_EQ(screens_.size(), 3u);
    EXPECT_EQ(screens_[1][2], "Text of A");

    // Meanwhile TEMP held the planted name and KVL0. and six letters.
    ASSERT_EQ(names_meanwhile.size(), 2u);
    EXPECT_TRUE(names_meanwhile.contains("KVL0"));
    const std::string beside = *names_meanwhile.rbegin();
    EXPECT_EQ(beside.substr(0, 5), "KVL0.");
    EXPECT_EQ(beside.size(), 11u);
    struct stat made {};
    ASSERT_EQ(lstat((TempHostDir() / beside).c_str(), &made), 0);
    EXPECT_TRUE(S_ISDIR(made.st_mode));
    EXPECT_EQ(made.st_mode & 07777, 0700u);
    const std::string temp = TempHostDir().string();
    EXPECT_NE(fake->log.Text().find(temp + "/KVL0 is " + c.logged +
                                    ", not a private directory of the door's user: extracting into " + temp + "/" +
                                    beside + " instead"),
              std::string::npos)
        << fake->log.Text();

    RemoveViewerFiles(door());
    EXPECT_EQ(TempNames(), (std::set<std::string>{"KVL0"})) << "the private one is gone, the planted one stays";
    struct stat after {};
    ASSERT_EQ(lstat(planted.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
  }
  EXPECT_EQ(OutsideNow(), outside_before_);
}

// A door killed with kill -9 in the middle of a view runs no exit routine:
// the next start of the node removes its list file, its screen files and
// its extraction directories (KVL0 and a private one made beside it) as far
// as they are the door's own, and nothing of other nodes or other users.
TEST_F(ExtractionDirTest, WhatAKilledDoorLeftIsRemovedAtTheNextStart) {
  AddArea({AreaFile("A.ZIP", MakeStoredZip({{"A.TXT", "a\r\n"}}))});
  StartViewer();
  for (const char* name : {"EXTRACT.LST", "1.KVL", "2.KVL", "16.KVL"}) {
    testsupport::WriteHostFile(SessionHostDir() / name, std::string_view("left"));
  }
  testsupport::WriteHostFile(SessionHostDir() / "EXTRACT.BAK", std::string_view("not the door's"));
  const fs::path temp = TempHostDir();
  testsupport::WriteHostFile(temp / "KVL0" / "1" / "PARTIAL.TXT", std::string(4096, 'p'));
  testsupport::WriteHostFile(temp / "KVL0" / "2" / "INNER.ZIP", std::string_view("PK"));
  testsupport::WriteHostFile(temp / "KVL0.Ab12Cd" / "1" / "B.TXT", std::string_view("b"));
  testsupport::WriteHostFile(temp / "KVL1" / "1" / "NODE1.TXT", std::string_view("node 1's"));
  testsupport::WriteHostFile(temp / "KVL0.NOTMINE" / "X.TXT", std::string_view("x"));
  fs::create_directory_symlink(Outside(), temp / "KVL0.Zz99Zz");

  door().stages.start(door());

  for (const char* name : {"EXTRACT.LST", "1.KVL", "2.KVL", "16.KVL"}) {
    EXPECT_FALSE(fs::exists(SessionHostDir() / name)) << name;
  }
  EXPECT_TRUE(fs::exists(SessionHostDir() / "EXTRACT.BAK"));
  EXPECT_EQ(TempNames(), (std::set<std::string>{"KVL1", "KVL0.NOTMINE", "KVL0.Zz99Zz"}));
  EXPECT_EQ(testsupport::HostTree(temp / "KVL1"), (std::set<std::string>{"1", "1/NODE1.TXT"}));
  EXPECT_EQ(OutsideNow(), outside_before_);

  // A KVL0 planted by someone else in the meantime is not the door's: the
  // next start leaves it, and what it points to, alone.
  fs::create_directory_symlink(Outside(), temp / "KVL0");
  RemoveLeftViewerFiles(door());
  EXPECT_TRUE(fs::is_symlink(temp / "KVL0"));
  EXPECT_EQ(OutsideNow(), outside_before_);
}

}  // namespace
}  // namespace kelvane
