// The built wrappers ARJ, PKUNZIP, RAR and 7Z run as the door runs them, on
// real archives: each extracts exactly the entry named in the list file,
// without its directories, into the current directory, whatever the name
// holds, and passes on how the archiver ended.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "door/archive/testing/archivers.h"
#include "door/archive/testing/handmade_archives.h"
#include "door/archive/testing/listing_checks.h"
#include "door/archive/testing/tool_runner.h"
#include "door/archive/testing/zip_writer.h"
#include "testsupport/host_files.h"

namespace {

namespace fs = std::filesystem;
using kelvane::archive_testing::Archiver;
using kelvane::archive_testing::FixturePath;
using kelvane::archive_testing::ReadBytes;
using kelvane::archive_testing::RunTool;
using kelvane::archive_testing::TempDirectory;
using kelvane::archive_testing::ToolInstalled;
using kelvane::archive_testing::WriteBytes;
using kelvane::archive_testing::ZipEntrySpec;
using testsupport::HostTree;

fs::path Wrapper(const char* name) {
  return fs::path(KELVANE_BINARY_DIR) / "bin" / "archivers" / name;
}

class ArchiverWrappers : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(out_);
    fs::create_directories(sandbox_);
  }

  // Runs a wrapper in the output directory with the list file holding `name`.
  kelvane::archive_testing::ToolResult Extract(const char* wrapper, const std::vector<std::string>& before_list,
                                               const fs::path& archive, char marker, const std::string& name) {
    WriteBytes(list_, name + "\r\n");
    std::vector<std::string> args{Wrapper(wrapper).string()};
    args.insert(args.end(), before_list.begin(), before_list.end());
    args.push_back(archive.string());
    args.push_back(std::string(1, marker) + list_.string());
    return RunTool(out_, args);
  }

  // Expects the output directory to hold `file` alone, with `content`; or
  // nothing at all when `file` is empty.
  void ExpectOnly(const std::string& file, const std::string& content) {
    if (file.empty()) {
      EXPECT_TRUE(HostTree(out_).empty());
      return;
    }
    EXPECT_EQ(HostTree(out_), std::set<std::string>{file});
    EXPECT_EQ(ReadBytes(out_ / file), content);
  }

  void EmptyOut() {
    for (const fs::directory_entry& entry : fs::directory_iterator(out_)) fs::remove_all(entry.path());
  }

  TempDirectory dir_;
  // Two levels below the archive and the list, so "../../" would show.
  fs::path sandbox_ = dir_ / "sandbox";
  fs::path out_ = dir_ / "sandbox" / "out";
  fs::path list_ = dir_ / "EXTRACT.LST";
};

TEST_F(ArchiverWrappers, PkunzipExtractsOnlyTheNamedEntryWhateverItsName) {
  if (!ToolInstalled("unzip")) GTEST_SKIP() << "unzip is not installed (tools/deps.sh test installs it)";
  const std::vector<std::string> names{"-d",     "-x",      "../../up.txt", "/abs.txt",    "a*b.txt",
                                       "q?.txt", "[x].txt", "DOCS/R.TXT",   "x;rm -rf ~",  "$(id)",
                                       "`id`",   "it's",    "a b\"c.txt",   "back\\sl.txt"};
  std::vector<ZipEntrySpec> entries;
  for (const std::string& name : names) entries.push_back({name, "content of " + name + "\n"});
  // Entries the patterns must not catch as well.
  entries.push_back({"aXb.txt", "not this one\n"});
  entries.push_back({"qq.txt", "not this one\n"});
  entries.push_back({"x.txt", "not this one\n"});
  const fs::path archive = dir_ / "hostile.zip";
  WriteBytes(archive, kelvane::archive_testing::MakeStoredZip(entries));

  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EmptyOut();
    Extract("PKUNZIP", {"-o"}, archive, '@', name);
    const std::string file = name.substr(name.find_last_of('/') + 1);
    ExpectOnly(file, "content of " + name + "\n");
    EXPECT_EQ(HostTree(dir_.path()),
              (std::set<std::string>{"EXTRACT.LST", "hostile.zip", "sandbox", "sandbox/out", "sandbox/out/" + file}));
  }
}

TEST_F(ArchiverWrappers, PkunzipWithoutANameExtractsNothing) {
  if (!ToolInstalled("unzip")) GTEST_SKIP() << "unzip is not installed (tools/deps.sh test installs it)";
  const fs::path archive = dir_ / "a.zip";
  WriteBytes(archive, kelvane::archive_testing::MakeStoredZip({{"A.TXT", "a\n"}, {"B.TXT", "b\n"}}));
  // A name with a control character is dropped: with it nothing is left.
  Extract("PKUNZIP", {"-o"}, archive, '@', "A.TXT\rB.TXT");
  EXPECT_TRUE(HostTree(out_).empty());
}

TEST_F(ArchiverWrappers, ArjExtractsTheNamedEntryWithoutItsDirectory) {
  if (!ToolInstalled("arj")) GTEST_SKIP() << "arj is not installed (tools/deps.sh test installs it)";
  const fs::path source = dir_ / "source";
  kelvane::archive_testing::WriteTree(source, {{"DOCS/ORDER.TXT", "order\n"},
                                               {"README.TXT", "readme\n"},
                                               {"-DASH.TXT", "dash\n"},
                                               {"!BANG.TXT", "bang\n"},
                                               {"@AT.TXT", "at\n"},
                                               {"A $(ID);B.TXT", "shell\n"}});
  const std::string made = kelvane::archive_testing::RunArchiver(Archiver::kArj, source, "../t.arj", {"*"}, {"-r"});
  if (made.find("could not be started") != std::string::npos) GTEST_SKIP() << made;
  for (const auto& [name, content] : std::vector<std::pair<std::string, std::string>>{{"DOCS/ORDER.TXT", "order\n"},
                                                                                      {"-DASH.TXT", "dash\n"},
                                                                                      {"!BANG.TXT", "bang\n"},
                                                                                      {"@AT.TXT", "at\n"},
                                                                                      {"A $(ID);B.TXT", "shell\n"}}) {
    SCOPED_TRACE(name);
    EmptyOut();
    Extract("ARJ", {"E", "-y"}, dir_ / "t.arj", '!', name);
    const std::string file = name.substr(name.find_last_of('/') + 1);
    ExpectOnly(file, content);
  }
}

// unzip converts the names of entries made on DOS from the PC's code page
// before matching them and writing the file: PKUNZIP still finds such an
// entry by its stored name, writes it under that name, and takes nothing
// where the stored name could stand for another entry as well.
TEST_F(ArchiverWrappers, PkunzipFindsDosNamesAndWritesThemAsStored) {
  if (!ToolInstalled("unzip")) GTEST_SKIP() << "unzip is not installed (tools/deps.sh test installs it)";
  const fs::path archive = dir_ / "dos.zip";
  WriteBytes(archive, kelvane::archive_testing::MakeStoredZip({
                          {"CAF\x90.TXT", "cafe\n", false, true},
                          {"DOCS/\x8E\x99.TXT", "two\n", false, true},
                          {"AMBI\x82.TXT", "one of two\n", false, true},
                          {"AMBI\x8A.TXT", "the other\n", false, true},
                          // Made on Unix, so not converted, beside a name its loose pattern fits.
                          {"UTF\xC3\x89.TXT", "utf-8\n"},
                          {"UTFEE.TXT", "not this one\n"},
                      }));
  struct Case {
    std::string name, file, content;  // file: what is left, empty for nothing
  };
  for (const Case& c : std::vector<Case>{
           {"CAF\x90.TXT", "CAF\x90.TXT", "cafe\n"},
           {"DOCS/\x8E\x99.TXT", "\x8E\x99.TXT", "two\n"},
           {"UTF\xC3\x89.TXT", "UTF\xC3\x89.TXT", "utf-8\n"},
           {"AMBI\x82.TXT", "", ""},
       }) {
    SCOPED_TRACE(c.name);
    EmptyOut();
    Extract("PKUNZIP", {"-o"}, archive, '@', c.name);
    ExpectOnly(c.file, c.content);
  }
}

// arj reads "*" and "?" in its list file as wildcards, with no escape: an
// entry stored under such a name is never extracted, so it cannot bring the
// other entries along.
TEST_F(ArchiverWrappers, ArjNeverTakesAStoredWildcardForAPattern) {
  if (!ToolInstalled("arj")) GTEST_SKIP() << "arj is not installed (tools/deps.sh test installs it)";
  const fs::path source = dir_ / "source";
  kelvane::archive_testing::WriteTree(source, {{"A", "a\n"}, {"B.TXT", "b\n"}, {"S", "star\n"}, {"Q", "query\n"}});
  const std::string made =
      kelvane::archive_testing::RunArchiver(Archiver::kArj, source, "../w.arj", {"A", "B.TXT", "S", "Q"});
  if (made.find("could not be started") != std::string::npos) GTEST_SKIP() << made;
  std::string bytes = ReadBytes(dir_ / "w.arj");
  bytes = kelvane::archive_testing::RenameArjEntry(bytes, "S", "*");
  bytes = kelvane::archive_testing::RenameArjEntry(bytes, "Q", "?");
  WriteBytes(dir_ / "wild.arj", bytes);
  for (const std::string name : {"*", "?"}) {
    SCOPED_TRACE(name);
    EmptyOut();
    Extract("ARJ", {"E", "-y"}, dir_ / "wild.arj", '!', name);
    EXPECT_TRUE(HostTree(out_).empty());
  }
  // The names around them still come out alone.
  EmptyOut();
  Extract("ARJ", {"E", "-y"}, dir_ / "wild.arj", '!', "B.TXT");
  EXPECT_EQ(HostTree(out_), std::set<std::string>{"B.TXT"});
}

TEST_F(ArchiverWrappers, RarExtractsRegularFilesOnly) {
  KELVANE_SKIP_WITHOUT_SHARED_ARCHIVES();
  if (!ToolInstalled("unar") && !ToolInstalled("unrar")) GTEST_SKIP() << "neither unar nor unrar is installed";
  struct Case {
    std::string archive, name, file;  // file: what is left, empty for nothing
  };
  for (const Case& c : std::vector<Case>{
           {"rar/testfile.rar3.rar", "testfile.txt", "testfile.txt"},
           {"rar/test_read_format_rar.rar", "testdir/test.txt", "test.txt"},
           {"rar/test_read_format_rar.rar", "testdir\\test.txt", "test.txt"},
           // A symlink entry gives nothing.
           {"rar/test_read_format_rar.rar", "testlink", ""},
       }) {
    SCOPED_TRACE(c.archive + " " + c.name);
    EmptyOut();
    Extract("RAR", {"E", "-y"}, FixturePath(c.archive), '@', c.name);
    if (c.file.empty()) {
      EXPECT_TRUE(HostTree(out_).empty());
      continue;
    }
    EXPECT_EQ(HostTree(out_), std::set<std::string>{c.file});
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out_ / c.file)));
  }
}

// A RAR made on DOS stores its names in the PC's code page; unar writes
// them in another, and the wrapper moves the file up under the stored name.
TEST_F(ArchiverWrappers, RarWithUnarFindsCp437NamesAndWritesThemAsStored) {
  if (!ToolInstalled("unar") || ToolInstalled("unrar")) GTEST_SKIP() << "unar is not installed, or unrar is";
  using namespace kelvane::archive_testing;
  const fs::path archive = dir_ / "dos.rar";
  WriteBytes(archive, std::string(kRarMarker) + RarArchiveHeader() + RarStoredFile("CAF\x90.TXT", "cafe\n") +
                          RarStoredFile("CAFE.TXT", "plain\n") + RarStoredFile("DOCS\\\x8E\x99.TXT", "two\n") +
                          RarEndBlock());
  struct Case {
    std::string name, file, content;
  };
  for (const Case& c : std::vector<Case>{
           {"CAF\x90.TXT", "CAF\x90.TXT", "cafe\n"},
           {"CAFE.TXT", "CAFE.TXT", "plain\n"},
           {"DOCS\\\x8E\x99.TXT", "\x8E\x99.TXT", "two\n"},
       }) {
    SCOPED_TRACE(c.name);
    EmptyOut();
    Extract("RAR", {"E", "-y"}, archive, '@', c.name);
    ExpectOnly(c.file, c.content);
  }
}

// 7-Zip reads each name as the whole path of one entry, as stored, case
// included: never as a wildcard, a list file or a switch.
TEST_F(ArchiverWrappers, SevenZipExtractsOnlyTheEntryOfThatWholePath) {
  if (!ToolInstalled("7zz")) GTEST_SKIP() << "7zz is not installed (tools/deps.sh test installs it)";
  using namespace kelvane::archive_testing;
  const std::vector<SourceFile> tree = {
      {"a*b.txt", "star"},         {"a1b.txt", "one"},          {"@x.txt", "at"},       {"-y.txt", "dash"},
      {"docs/Q?.txt", "q"},        {"docs/Q1.txt", "q1"},       {"README.TXT", "root"}, {"docs/README.TXT", "sub"},
      {"caf\xC3\xA9.txt", "cafe"}, {"Readme.txt", "other case"}};
  const fs::path made = dir_ / "made";
  WriteTree(made, tree);
  ASSERT_EQ(RunArchiver(Archiver::kSevenZip, made, "TEST.7Z", PathsOf(tree)), "");
  struct Case {
    std::string name, file, content;  // file: what is left, empty for nothing
  };
  for (const Case& c : std::vector<Case>{
           {"a*b.txt", "a*b.txt", "star"},
           {"@x.txt", "@x.txt", "at"},
           {"-y.txt", "-y.txt", "dash"},
           {"docs/Q?.txt", "Q?.txt", "q"},
           {"README.TXT", "README.TXT", "root"},
           {"docs/README.TXT", "README.TXT", "sub"},
           {"caf\xC3\xA9.txt", "caf\xC3\xA9.txt", "cafe"},
           {"readme.txt", "", ""},
           {"docs", "", ""},
           {"docs/*", "", ""},
           {"MISSING.TXT", "", ""},
       }) {
    SCOPED_TRACE(c.name);
    EmptyOut();
    Extract("7Z", {"E", "-y"}, made / "TEST.7Z", '@', c.name);
    ExpectOnly(c.file, c.content);
  }
}

// A symlink entry (7-Zip stores one with -snl) gives nothing.
TEST_F(ArchiverWrappers, SevenZipLeavesASymlinkEntryBehind) {
  if (!ToolInstalled("7zz")) GTEST_SKIP() << "7zz is not installed (tools/deps.sh test installs it)";
  using namespace kelvane::archive_testing;
  const fs::path made = dir_ / "made";
  fs::create_directories(made);
  fs::create_symlink("/etc/passwd", made / "README.TXT");
  ASSERT_EQ(RunArchiver(Archiver::kSevenZip, made, "LINK.7Z", {"README.TXT"}, {"-snl"}), "");
  Extract("7Z", {"E", "-y"}, made / "LINK.7Z", '@', "README.TXT");
  ExpectOnly("", "");
}

// Each wrapper asks its archiver which entries a name stands for and
// extracts nothing unless that is one entry alone: otherwise the archiver
// would write them all under one file name, and the one left would be the
// last. The archives hold two entries of one name in the archiver's view,
// also where the door's own reader sees two names (ZIP's local headers
// against its central directory, a RAR name against its Unicode form).
TEST_F(ArchiverWrappers, NoWrapperExtractsANameItsArchiverTakesForTwoEntries) {
  using namespace kelvane::archive_testing;
  const auto rar = [](const std::string& body) {
    return std::string(kRarMarker) + RarArchiveHeader() + body + RarEndBlock();
  };
  const auto put = [this](const std::string& name, const std::string& bytes) {
    WriteBytes(dir_ / name, bytes);
    return dir_ / name;
  };
  struct Case {
    std::string what, tool, wrapper;
    fs::path archive;
    std::string name, content;  // content: what is left as the file of that name, empty for nothing
  };
  std::vector<Case> cases;
  if (ToolInstalled("unzip")) {
    const fs::path twice = put("twice.zip", MakeStoredZip({{"DUP.TXT", "Text A\n"}, {"DUP.TXT", "Text B\n"}}));
    const ZipEntrySpec central_dup{"A.TXT", "Text B\n", false, false, false, {}, false, "DUP.TXT"};
    const std::string central = MakeStoredZip({{"DUP.TXT", "Text A\n"}, central_dup});
    const fs::path central_zip = put("central.zip", central);
    const ZipEntrySpec local_dup{"DUP.TXT", "Text A\n", false, false, false, {}, false, "A.TXT"};
    const fs::path local_zip = put("local.zip", MakeStoredZip({local_dup, {"DUP.TXT", "Text B\n"}}));
    const fs::path sfx = put("sfx.exe", MakeSfx(MakeStoredZip({{"A.TXT", "Text A\n"}, {"B.TXT", "Text B\n"}}), 14000));
    const fs::path sfx_twice = put("twice.exe", MakeSfx(central, 14000));
    const fs::path dos = put(
        "dos.zip", MakeStoredZip({{"CAF\x90.TXT", "Text A\n", false, true}, {"CAF\x90.TXT", "Text B\n", false, true}}));
    cases.insert(cases.end(),
                 {
                     {"two entries", "unzip", "PKUNZIP", twice, "DUP.TXT", ""},
                     {"two in the central directory", "unzip", "PKUNZIP", central_zip, "DUP.TXT", ""},
                     {"one in the central directory", "unzip", "PKUNZIP", local_zip, "DUP.TXT", "Text B\n"},
                     {"one behind a program", "unzip", "PKUNZIP", sfx, "B.TXT", "Text B\n"},
                     {"two behind a program", "unzip", "PKUNZIP", sfx_twice, "DUP.TXT", ""},
                     {"two DOS names", "unzip", "PKUNZIP", dos, "CAF\x90.TXT", ""},
                 });
  }
  if (ToolInstalled("arj")) {
    const fs::path source = dir_ / "arj-source";
    WriteTree(source, {{"DUP.TXT", "Text A\n"}, {"DUQ.TXT", "Text B\n"}, {"SUB/DUP.TXT", "Text C\n"}});
    ASSERT_EQ(RunArchiver(Archiver::kArjStored, source, "../two.arj", {"DUP.TXT", "DUQ.TXT"}), "");
    ASSERT_EQ(RunArchiver(Archiver::kArjStored, source, "../sub.arj", {"DUQ.TXT", "SUB/DUP.TXT"}), "");
    const fs::path two = put("two.arj", RenameArjEntry(ReadBytes(dir_ / "two.arj"), "DUQ.TXT", "DUP.TXT"));
    const fs::path sub = put("sub.arj", RenameArjEntry(ReadBytes(dir_ / "sub.arj"), "DUQ.TXT", "DUP.TXT"));
    cases.insert(cases.end(), {
                                  {"two entries", "arj", "ARJ", two, "DUP.TXT", ""},
                                  {"a bare name, also in a directory", "arj", "ARJ", sub, "DUP.TXT", ""},
                                  {"the one of that path", "arj", "ARJ", sub, "SUB/DUP.TXT", "Text C\n"},
                              });
  }
  if (ToolInstalled("unar") && !ToolInstalled("unrar")) {
    const fs::path twice =
        put("twice.rar", rar(RarStoredFile("DUP.TXT", "Text A\n") + RarStoredFile("DUP.TXT", "Text B\n")));
    const fs::path unicode = put("unicode.rar", rar(RarStoredFileWithUnicodeName("A.TXT", "DUP.TXT", "Text A\n") +
                                                    RarStoredFile("DUP.TXT", "Text B\n")));
    const fs::path cases_rar =
        put("case.rar", rar(RarStoredFile("DUP.TXT", "Text A\n") + RarStoredFile("dup.txt", "Text B\n")));
    // lsar reads the first name's bytes as CP437 and the second one's Unicode form.
    const fs::path cp437 = put("cp437.rar", rar(RarStoredFile("CAF\x90.TXT", "Text A\n") +
                                                RarStoredFileWithUnicodeName("CAFE.TXT", "CAF\xC9.TXT", "Text B\n")));
    cases.insert(cases.end(), {
                                  {"two entries", "unar", "RAR", twice, "DUP.TXT", ""},
                                  {"two in the Unicode names", "unar", "RAR", unicode, "DUP.TXT", ""},
                                  {"two but for the case", "unar", "RAR", cases_rar, "DUP.TXT", ""},
                                  {"two once read as CP437", "unar", "RAR", cp437, "CAF\x90.TXT", ""},
                              });
  }
  if (ToolInstalled("7zz")) {
    const fs::path source = dir_ / "7z-source";
    WriteTree(source, {{"DUP.TXT", "Text A\n"}, {"DUQ.TXT", "Text B\n"}});
    ASSERT_EQ(RunArchiver(Archiver::kSevenZip, source, "TWO.7Z", {"DUP.TXT", "DUQ.TXT"}), "");
    // 7-Zip renames an entry to a name the archive already holds.
    ASSERT_EQ(RunTool(source, {"7zz", "rn", "-bd", "TWO.7Z", "DUQ.TXT", "DUP.TXT"}).exit_code, 0);
    cases.push_back({"two entries", "7zz", "7Z", source / "TWO.7Z", "DUP.TXT", ""});
  }
  if (cases.empty()) GTEST_SKIP() << "none of unzip, arj, unar, 7zz is installed";

  for (const Case& c : cases) {
    SCOPED_TRACE(c.wrapper + ": " + c.what);
    EmptyOut();
    const bool with_command = c.wrapper != "PKUNZIP";
    const kelvane::archive_testing::ToolResult run =
        Extract(c.wrapper.c_str(), with_command ? std::vector<std::string>{"E", "-y"} : std::vector<std::string>{"-o"},
                c.archive, c.wrapper == "ARJ" ? '!' : '@', c.name);
    const std::string file = c.name.substr(c.name.find_last_of('/') + 1);
    ExpectOnly(c.content.empty() ? "" : file, c.content);
    if (c.content.empty()) {
      EXPECT_NE(run.exit_code, 0);
    }
  }
}

// The archive a wrapper is given is the one its archiver reads, whatever
// the file's name holds: arj, unzip and unrar would read wildcards in it as
// a pattern of archive names (and other archives of the area that it
// matches), a leading "-" as an option, and arj would add ".arj" to a name
// without an extension. Every file of the area holds README.TXT; only the
// named one's may come out. The archive is named as the door names it at
// the first level (its whole path, in an area whose path holds a blank)
// and at a nested one (relative to the directory the wrapper runs in).
TEST_F(ArchiverWrappers, EachWrapperReadsTheNamedArchiveAlone) {
  using namespace kelvane::archive_testing;
  struct Kind {
    std::string wrapper, extension;
    std::function<std::string(const std::string& content)> make;
    bool self_extracting;  // whether the archiver reads it behind a program
  };
  std::vector<Kind> kinds;
  const auto made_by = [this](Archiver archiver, const std::string& name) {
    return [this, archiver, name](const std::string& content) {
      const TempDirectory source;
      WriteTree(source.path(), {{"README.TXT", content}});
      const std::string made = RunArchiver(archiver, source.path(), name, {"README.TXT"});
      EXPECT_EQ(made, "");
      return ReadBytes(source / name);
    };
  };
  if (ToolInstalled("unzip")) {
    kinds.push_back({"PKUNZIP", ".ZIP", [](const std::string& c) { return MakeStoredZip({{"README.TXT", c}}); }, true});
  }
  if (ToolInstalled("arj")) kinds.push_back({"ARJ", ".ARJ", made_by(Archiver::kArjStored, "X.ARJ"), true});
  if (ToolInstalled("unar") || ToolInstalled("unrar")) {
    kinds.push_back({"RAR", ".RAR",
                     [](const std::string& c) {
                       return std::string(kRarMarker) + RarArchiveHeader() + RarStoredFile("README.TXT", c) +
                              RarEndBlock();
                     },
                     true});
  }
  if (ToolInstalled("7zz")) kinds.push_back({"7Z", ".7Z", made_by(Archiver::kSevenZip, "X.7Z"), false});
  if (kinds.empty()) GTEST_SKIP() << "none of unzip, arj, unar, 7zz is installed";

  struct Name {
    std::string chosen;               // with the kind's extension behind it, unless `bare`
    std::vector<std::string> others;  // files beside it, each with the extension
    bool bare = false;                // the chosen file has no extension
    bool program = false;             // the archives are self-extracting programs (.EXE)
  };
  const std::vector<Name> names{
      {"A?", {"A1", "A2"}},
      {"A*", {"A1", "AB"}},
      {"A[12]", {"A1", "A2"}},
      {"[A]", {"A"}},
      {"-A", {"A"}},
      {"@A", {"A"}},
      {"!A", {"A"}},
      {"A B", {"A", "B"}},
      {"\x90?",
       {"\x90"
        "1",
        "\x90"}},
      {"SFX?", {"SFX1"}, false, true},
      {"README", {"README"}, true},
  };
  const fs::path area = dir_ / "AREA ONE";
  for (const Kind& kind : kinds) {
    for (const Name& name : names) {
      if (name.program && !kind.self_extracting) continue;
      fs::remove_all(area);
      fs::create_directories(area);
      const std::string extension = name.program ? ".EXE" : kind.extension;
      const auto bytes = [&](const std::string& content) {
        return name.program ? MakeSfx(kind.make(content), 14000) : kind.make(content);
      };
      for (const std::string& other : name.others) {
        // Beside a bare name: the extension arj adds, and the kind's own.
        const std::vector<std::string> files =
            name.bare ? std::vector<std::string>{other + ".arj", other + ".rar", other + extension}
                      : std::vector<std::string>{other + extension};
        for (const std::string& file : files) WriteBytes(area / file, bytes("decoy " + file + "\n"));
      }
      const std::string chosen = name.chosen + (name.bare ? "" : extension);
      WriteBytes(area / chosen, bytes("the chosen one\n"));
      const bool with_command = kind.wrapper != "PKUNZIP";
      const std::vector<std::string> before =
          with_command ? std::vector<std::string>{"E", "-y"} : std::vector<std::string>{"-o"};
      for (const fs::path& archive : {area / chosen, fs::path("../..") / "AREA ONE" / chosen}) {
        SCOPED_TRACE(kind.wrapper + " " + archive.string());
        EmptyOut();
        Extract(kind.wrapper.c_str(), before, archive, kind.wrapper == "ARJ" ? '!' : '@', "README.TXT");
        ExpectOnly("README.TXT", "the chosen one\n");
      }
    }
  }
}

// Where unrar is installed, RAR asks unrar lb which entries the name stands
// for, and extracts only when it lists one; unrar gets the archive under the
// wrapper's own name for it, never the name it was given ("A?.RAR", which
// unrar would expand to A1.RAR as well). Debian's main archive has no
// unrar, so a stand-in answers: it keeps its words and what the archive
// word reads as, lists what the test gives it and extracts by writing the
// file named.
TEST_F(ArchiverWrappers, RarWithUnrarExtractsOnlyANameUnrarListsOnce) {
  const fs::path bin = dir_ / "bin";
  fs::create_directories(bin);
  WriteBytes(bin / "unrar",
             "#!/bin/sh\n"
             "here=$(dirname \"$0\")\n"
             "case \"$1\" in\n"
             "  lb) echo \"$@\" > \"$here/lb-words\"; cat \"$3\" > \"$here/lb-archive\"; cat \"$here/listing\" ;;\n"
             "  e) for name; do :; done; echo from unrar > \"$name\" ;;\n"
             "esac\n");
  fs::permissions(bin / "unrar", fs::perms::owner_all);
  const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  WriteBytes(dir_ / "A?.RAR", "the named archive");
  WriteBytes(dir_ / "A1.RAR", "another archive");
  struct Case {
    std::string listing, content;  // content: what is left as DUP.TXT, empty for nothing
  };
  for (const Case& c : std::vector<Case>{
           {"DUP.TXT\n", "from unrar\n"},
           {"DUP.TXT\nDUP.TXT\n", ""},
           {"DUP.TXT\nDOCS/DUP.TXT\n", ""},
           {"", ""},
       }) {
    SCOPED_TRACE(c.listing);
    EmptyOut();
    WriteBytes(bin / "listing", c.listing);
    Extract("RAR", {"E", "-y"}, dir_ / "A?.RAR", '@', "DUP.TXT");
    ExpectOnly(c.content.empty() ? "" : "DUP.TXT", c.content);
    const std::string words = ReadBytes(bin / "lb-words");
    EXPECT_TRUE(std::regex_match(words, std::regex(R"(lb -- \./\.archive-[A-Za-z0-9]{6}/ARCHIVE\.RAR DUP\.TXT\n)")))
        << words;
    EXPECT_EQ(ReadBytes(bin / "lb-archive"), "the named archive");
  }
  setenv("PATH", path.c_str(), 1);
}

// The wrapper ends the way unzip ended: killed by SIGXFSZ at the file-size
// limit, so whoever started it sees the limit.
TEST_F(ArchiverWrappers, AFileSizeLimitStopsTheWrapperWithSigxfsz) {
  if (!ToolInstalled("unzip")) GTEST_SKIP() << "unzip is not installed (tools/deps.sh test installs it)";
  const fs::path archive = dir_ / "bomb.zip";
  WriteBytes(archive, kelvane::archive_testing::MakeZeroBombZip("ZEROS.BIN", 64u << 20));
  WriteBytes(list_, "ZEROS.BIN\r\n");
  constexpr rlim_t kLimit = 1 << 20;
  const std::string wrapper = Wrapper("PKUNZIP").string();
  const std::string list_word = "@" + list_.string();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const rlimit limit{kLimit, kLimit};
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_DFL);
    if (chdir(out_.c_str()) != 0) _exit(126);
    execl(wrapper.c_str(), wrapper.c_str(), "-o", archive.c_str(), list_word.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
  EXPECT_LE(fs::file_size(out_ / "ZEROS.BIN"), kLimit);
}

}  // namespace
