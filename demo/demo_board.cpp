/*
 * Generates the demo board in two passes, with the archivers run in between. WriteDemoStage lays
 * out the input files for each archive and a list of what to pack. Once the archives are below the
 * board root, WriteDemoBoard dates them, hands groups, areas, caller, tags and configuration to a
 * BoardBuilder and has it write the board. Both passes read the table from DemoArchives, which
 * keeps their paths in step. Texts, dates and counts come from constants and loop indexes, not
 * from the clock.
 */
#include "demo/demo_board.h"

#include <algorithm>
#include <iterator>

#include "testsupport/board_builder.h"
#include "testsupport/host_files.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;

// Texts on the board are DOS text files: CR LF line ends.
std::string DosText(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (const std::string_view line : lines) {
    text += line;
    // The last line gets an ending too, so the results of separate calls can simply be joined, as
    // LibraryFiles does.
    text += "\r\n";
  }
  return text;
}

// The strings are taken by value and moved in, so a shared constant such as kReadme is copied for
// the parameter and stays intact. Unlike DiskFile, the result carries the file's content.
FileSpec TextFile(std::string name, std::string content, DosDateTime date, std::uint16_t downloads,
                  std::vector<std::string> description) {
  FileSpec file;
  file.name = std::move(name);
  file.content = std::move(content);
  file.date = date;
  file.download_count = downloads;
  file.description = std::move(description);
  return file;
}

// A file whose bytes on disk come from elsewhere (an archiver): size from disk.
FileSpec DiskFile(std::string name, DosDateTime date, std::uint16_t downloads, std::vector<std::string> description) {
  FileSpec file;
  file.name = std::move(name);
  file.date = date;
  file.download_count = downloads;
  file.description = std::move(description);
  return file;
}

// The areas, security levels, allowance and tagged files described here are set separately in
// WriteDemoBoard, so a change there needs a matching change in this text. The same text is also
// packed into the three demo archives.
const std::string kReadme = DosText({
    "Welcome to the Kelvane demo board",
    "=================================",
    "",
    "This board is generated when Kelvane is built. It is a small but real",
    "RemoteAccess 2.02 file base: FILES.RA and FGROUPS.RA in C:\\RA, the file",
    "headers and descriptions in C:\\RA\\FILEBASE\\HDR and TXT, and the files",
    "themselves below C:\\FILES. Drive C: is the directory build/demo.",
    "",
    "What there is to see:",
    "",
    "  New uploads        this area: archives made by zip, arj and lha, text",
    "                     files, long and empty descriptions, a big file and",
    "                     one file that is listed but not on disk",
    "  Text library       more files than fit on one page: try MORE and BACK",
    "  Programming        a group of its own that also shows in this group",
    "  Empty area         no files at all",
    "  Lost descriptions  its description file is missing, so it lists empty",
    "  Sysop tools        only for security 200 and up (the sysop)",
    "  Adults only        only for callers aged 18 and over",
    "  Members lounge     only for security 150 and up",
    "",
    "The local sysop (the /L switch) has security 65535 and sees every area.",
    "The caller of node 1 (RA\\NODE1\\EXITINFO.BBS, the /M1 switch) has",
    "security 100, a download allowance of 100 kb and two files tagged from",
    "an earlier run of the door.",
    "",
    "Keys: M next page, B previous page, F tag files, V view a file, T your",
    "tagged files, A choose an area, G choose a group, ? help, Q quit.",
    "Left and Right walk the menu bar; Enter runs the selected item.",
});

// Used twice: as WHATSNEW.TXT in the New uploads area and as the entry of that name in the demo
// archives.
const std::string kWhatsNew = DosText({
    "What is new on the demo board",
    "",
    "  * Archives in ZIP, ARJ and LHA form, made by the real archivers",
    "  * A text library with more files than one page holds",
    "  * An area for callers aged 18 and over",
    "  * A members lounge for security 150 and up",
});

// Appears only inside the demo archives, as FILE_ID.DIZ at their top level.
const std::string kFileId = DosText({
    "Kelvane demo archive",
    "Press V, then Enter on an archive",
    "to list what is inside it.",
});

// Packed as DOCS/ORDER.TXT, the one entry with a directory in its path, which gives the viewer a
// subdirectory to show.
const std::string kOrder = DosText({
    "How to get more files",
    "",
    "Upload a file and your download allowance grows with it.",
});

// The doubled backslash puts the two characters \n into the C source; a single one would break the
// line inside its string.
const std::string kHelloC = DosText({
    "#include <stdio.h>",
    "",
    "int main(void) {",
    "  printf(\"Hello from the demo board!\\n\");",
    "  return 0;",
    "}",
});

const std::string kHelloPas = DosText({
    "program Hello;",
    "begin",
    "  WriteLn('Hello from the demo board!');",
    "end.",
});

// make expects a tab in front of a command, so the second line starts with \t and not with spaces.
const std::string kMakefile = DosText({
    "hello.exe: hello.c",
    "\tcc -o hello.exe hello.c",
});

// About 120 kb of numbered lines: more than the node 1 caller's allowance.
std::string WorldText() {
  std::string text;
  // The size is tested before each line is added, so the text ends on a whole line just past
  // 122,880 bytes. Each line takes 78 bytes, which makes 1576 lines and 122,928 bytes.
  for (int line = 1; text.size() < 120 * 1024; ++line) {
    std::string number = std::to_string(line);
    // Pads to five digits, so 42 becomes 00042. The subtraction is unsigned and would wrap for a
    // number of six digits; the size limit ends the loop while numbers still have four.
    number.insert(0, 5 - number.size(), '0');
    text += "Line " + number + " of a big text file. It is here to fill up the download allowance.\r\n";
  }
  return text;
}

// The subject is used twice: as the heading inside the text and as the first line of the file's
// description.
struct LibraryText {
  const char* name;
  const char* subject;
};

// The text library: 46 files, more than the 19 rows of a page.
constexpr LibraryText kLibrary[] = {
    {"MODEMS.TXT", "Modem basics: speeds and AT codes"},
    {"FOSSIL.TXT", "What a FOSSIL driver does for a door"},
    {"ANSI.TXT", "ANSI colour codes explained"},
    {"DOORS.TXT", "How doors talk to the BBS"},
    {"ZMODEM.TXT", "Zmodem file transfers, step by step"},
    {"NODELIST.TXT", "Reading a network nodelist"},
    {"ECHOMAIL.TXT", "Echomail for beginners"},
    {"NETMAIL.TXT", "Sending netmail to another board"},
    {"QWK.TXT", "Offline mail readers and QWK packets"},
    {"SYSOP101.TXT", "Running your first board"},
    {"UPLOADS.TXT", "Good manners for uploaders"},
    {"FILE_ID.TXT", "Writing a good FILE_ID.DIZ"},
    {"ARCHIVES.TXT", "ZIP, ARJ, LHA, ARC and RAR compared"},
    {"PKZIP.TXT", "ZIP command line cheat sheet"},
    {"ARJ.TXT", "ARJ command line cheat sheet"},
    {"LHA.TXT", "LHA command line cheat sheet"},
    {"VIRUSES.TXT", "Checking uploads for viruses"},
    {"BACKUPS.TXT", "Backing up the board every night"},
    {"DOSMEM.TXT", "Conventional, EMS and XMS memory"},
    {"CONFIG.TXT", "A lean CONFIG.SYS for a BBS machine"},
    {"AUTOEXEC.TXT", "A lean AUTOEXEC.BAT for a BBS machine"},
    {"BATCH.TXT", "Batch file tricks for sysops"},
    {"MULTINOD.TXT", "Running two nodes on one machine"},
    {"TIMESLIC.TXT", "Time slicing under a multitasker"},
    {"UART.TXT", "16550 UARTs and why they matter"},
    {"CABLES.TXT", "Serial cables and null modems"},
    {"HAYES.TXT", "The Hayes command set"},
    {"V34.TXT", "V.34 and faster modems"},
    {"ISDN.TXT", "ISDN for bulletin boards"},
    {"TELNET.TXT", "Putting a board on telnet"},
    {"ASCIIART.TXT", "ASCII and ANSI art groups"},
    {"SCREENS.TXT", "Drawing screens with an ANSI editor"},
    {"HISTORY.TXT", "A short history of bulletin boards"},
    {"GLOSSARY.TXT", "BBS words from A to Z"},
    {"RULES.TXT", "The rules of this board"},
    {"CHAT.TXT", "Paging the sysop for a chat"},
    {"RATIOS.TXT", "Upload and download ratios"},
    {"SECURITY.TXT", "Security levels and what they allow"},
    {"TAGGING.TXT", "Tagging files for download"},
    {"SEARCH.TXT", "Searching files by keyword or date"},
    {"YEAR2000.TXT", "Two-digit years and the year 2000"},
    {"CP437.TXT", "The PC character set, code page 437"},
    {"TERMINAL.TXT", "Choosing a terminal program"},
    {"SCRIPTS.TXT", "Writing terminal scripts"},
    {"MODEMFAQ.TXT", "Frequently asked modem questions"},
    {"THANKS.TXT", "Thanks to everyone who uploads"},
};

std::vector<FileSpec> LibraryFiles() {
  std::vector<FileSpec> files;
  const int count = static_cast<int>(std::size(kLibrary));
  for (int i = 0; i < count; ++i) {
    const LibraryText& text = kLibrary[i];
    const std::string subject = text.subject;
    std::string content = DosText({subject, std::string(subject.size(), '-'), ""});
    // The <= gives one to five paragraphs; with < every fifth text would have none.
    for (int paragraph = 0; paragraph <= i % 5; ++paragraph) {
      content += DosText({"This is text " + std::to_string(i + 1) + " of the demo text library. It is short, but",
                          "it is a real file: VIEW shows it, and its size and date in the",
                          "list are those of the file on disk.", ""});
    }
    std::vector<std::string> description{subject};
    const int lines = 1 + i % 4;  // one to four lines
    // The content is complete by now, so the size quoted here is the real one, CR LF pairs
    // included.
    if (lines >= 2) description.push_back("Plain text, " + std::to_string(content.size()) + " bytes.");
    if (lines >= 3) description.push_back("From the demo text library, no. " + std::to_string(i + 1) + ".");
    if (lines >= 4) description.push_back("Tag it with F, read it with V.");
    // Each part stays in range without a calendar: days run from 1 to 28, so every month has them,
    // and hours from 8 to 19. Seconds are even because DOS file times count in steps of two. For i
    // = 6 this gives 15 July 1999, 14:18:12.
    const DosDateTime date{1993 + i % 7, 1 + i % 12, 1 + (i * 7) % 28, 8 + i % 12, (i * 13) % 60, (i * 22) % 60};
    files.push_back(TextFile(text.name, content, date, static_cast<std::uint16_t>((i * 37) % 200), description));
  }
  return files;
}

// Drive C: stands for the board root, so this is the same directory as FILES/NEWUP in
// DemoArchives, and kProgramming is FILES/PROG. Changing one spelling without the other would
// separate the archives from their listing.
constexpr const char* kNewUploads = "C:\\FILES\\NEWUP\\";
constexpr const char* kProgramming = "C:\\FILES\\PROG\\";

// Nearly every entry shows a different case of the list or the viewer. The order matters as well,
// because WriteDemoBoard derives the record numbers of tagged files from positions in this list.
std::vector<FileSpec> NewUploads() {
  std::vector<FileSpec> files;
  files.push_back(TextFile("README.TXT", kReadme, {1997, 6, 1, 9, 0, 0}, 1234,
                           {"About this demo board: read me first!", "Press V, then Enter on this file."}));
  // The name has to equal the last part of a path in DemoArchives, letter case included, since
  // WriteDemoBoard compares the two to drop archives that were not made.
  files.push_back(DiskFile("DEMO.ZIP", {1997, 5, 17, 10, 30, 0}, 12,
                           {"A ZIP archive made by Info-ZIP's zip.", "VIEW lists its entries; Enter on one",
                            "shows it.", "Holds a file in a subdirectory."}));
  files.push_back(
      DiskFile("DEMO.ARJ", {1997, 5, 18, 11, 0, 0}, 7, {"An ARJ archive made by arj.", "Same files, other packer."}));
  files.push_back(DiskFile("DEMO.LZH", {1997, 5, 19, 12, 15, 0}, 3, {"An LHA archive (level 1 headers)."}));
  files.push_back(TextFile("WHATSNEW.TXT", kWhatsNew, {1997, 6, 2, 18, 45, 0}, 56, {"What is new on this board."}));
  files.push_back(TextFile("WORLD.TXT", WorldText(), {1996, 12, 24, 20, 0, 0}, 0,
                           {"A big text file of 120 kb.", "More than the 100 kb the caller of node 1",
                            "may download: tagging it is refused."}));
  files.push_back(TextFile("LONGLINE.TXT", DosText({"A file with a long description line."}), {1995, 2, 3, 4, 5, 6}, 9,
                           {"This description line is longer than the 49 columns the list has room for.",
                            "The line above is cut at column 78."}));
  files.push_back(TextFile("NODESC.TXT", DosText({"This file has no description."}), {1994, 7, 8, 9, 10, 12}, 1, {}));
  // This name is absent from DemoArchives, so the filter for archives that were not made leaves it
  // in the list. With no file on disk to measure, the size has to be given by hand.
  FileSpec missing = DiskFile("MISSING.ZIP", {1995, 11, 11, 11, 11, 10}, 42,
                              {"Listed, but not in the area's directory:", "VIEW tells you it is not found."});
  missing.size = 4711;
  files.push_back(missing);
  files.push_back(TextFile("LONGNAME.TXT", DosText({"Twelve characters: the longest DOS name."}), {2000, 1, 1, 0, 0, 0},
                           5, {"A name of twelve characters, the longest", "a DOS name can be."}));
  files.push_back(TextFile("NEWFILE.TXT", DosText({"A file of this century."}), {2024, 2, 29, 13, 45, 30}, 0,
                           {"Dated 29 February 2024, a leap day: a new-files",
                            "search from 29-02-24 or earlier lists it,", "one from 01-03-24 on does not."}));
  // The heading, 22 topics and the closing line make 24 description lines, more than the 19 rows
  // of a page, so this single entry cannot fit on one.
  std::vector<std::string> manual{"The door's manual in short, one topic a line:"};
  for (const char* topic : {"Starting the door",
                            "The command line",
                            "Local mode",
                            "The status line",
                            "The file list",
                            "Paging with MORE and BACK",
                            "Tagging with FLAG",
                            "The tag list",
                            "Viewing files",
                            "Viewing archives",
                            "Choosing an area",
                            "Choosing a group",
                            "Searching by keyword",
                            "Searching for new files",
                            "Combined searches",
                            "The help screen",
                            "Idle tips",
                            "The language file",
                            "The configuration",
                            "Time limits",
                            "Download allowance",
                            "Leaving the door"}) {
    manual.push_back(std::string("  - ") + topic);
  }
  manual.push_back("This description is longer than a page.");
  files.push_back(TextFile("MANUAL.TXT", DosText({"Kelvane manual (short form)"}), {1997, 6, 3, 8, 0, 0}, 88, manual));
  return files;
}

// The three sources have the same contents and dates here as inside SOURCES.ZIP; the dates are
// written out in both places and have to be changed together.
std::vector<FileSpec> ProgrammingFiles() {
  return {
      DiskFile("SOURCES.ZIP", {1996, 4, 1, 10, 0, 0}, 21, {"The three sources below in one ZIP archive."}),
      TextFile("HELLO.C", kHelloC, {1996, 3, 30, 22, 10, 0}, 14, {"Hello world in C."}),
      TextFile("HELLO.PAS", kHelloPas, {1996, 3, 30, 22, 20, 0}, 30, {"Hello world in Pascal.", "Compiles as it is."}),
      TextFile("MAKEFILE", kMakefile, {1996, 3, 31, 9, 0, 0}, 2,
               {"A makefile for HELLO.C (a name without", "an extension)."}),
  };
}

// Makes three one-line texts numbered from 1: the topic LOST gives LOST1.TXT to LOST3.TXT. A topic
// may have at most seven letters, or the name with its digit exceeds the eight characters DOS
// allows.
std::vector<FileSpec> SmallArea(const std::string& topic, DosDateTime date) {
  std::vector<FileSpec> files;
  for (int i = 1; i <= 3; ++i) {
    const std::string name = topic + std::to_string(i) + ".TXT";
    files.push_back(TextFile(name, DosText({"Text " + std::to_string(i) + " of this area."}), date, 0,
                             {"Text " + std::to_string(i) + " of this area."}));
    // Only the day advances, with no carry into the next month, so the starting day must leave
    // room for two more. A start on 10 January gives files of the 10th, 11th and 12th.
    date.day += 1;
  }
  return files;
}

// Fills in what every area needs; the other fields keep the defaults of AreaSpec until
// WriteDemoBoard sets limits and alternative groups on the returned value.
AreaSpec Area(std::uint16_t number, std::string name, std::string path, std::uint16_t group) {
  AreaSpec area;
  area.number = number;
  area.stored_number = number;  // RemoteAccess 2.02 numbers by position; the word agrees with it
  area.name = std::move(name);
  area.path = std::move(path);
  area.group = group;
  return area;
}

// Sets both numbers alike, for the same reason as Area does.
GroupSpec Group(std::uint16_t number, std::string name, std::uint16_t security) {
  GroupSpec group;
  group.number = number;
  group.stored_number = number;
  group.name = std::move(name);
  group.security = security;
  return group;
}

}  // namespace

// Each pass calls this anew, so the result must not vary between runs: the second pass looks for
// archives at the paths the first one listed. Those paths are relative to the board root and use
// host slashes.
std::vector<DemoArchive> DemoArchives() {
  const DosDateTime docs_date{1997, 5, 16, 21, 0, 0};
  // One list of entries serves the ZIP, ARJ and LHA archives, so the same contents can be viewed
  // in three formats.
  const std::vector<DemoArchive::Entry> demo_entries{
      {"FILE_ID.DIZ", kFileId, docs_date},
      {"README.TXT", kReadme, {1997, 6, 1, 9, 0, 0}},
      {"WHATSNEW.TXT", kWhatsNew, {1997, 6, 2, 18, 45, 0}},
      {"DOCS/ORDER.TXT", kOrder, docs_date},
  };
  const std::vector<DemoArchive::Entry> source_entries{
      {"HELLO.C", kHelloC, {1996, 3, 30, 22, 10, 0}},
      {"HELLO.PAS", kHelloPas, {1996, 3, 30, 22, 20, 0}},
      {"MAKEFILE", kMakefile, {1996, 3, 31, 9, 0, 0}},
  };
  // Each archive's date repeats the one in its DiskFile entry, so the file on disk and the listing
  // agree.
  return {
      {"zip", "FILES/NEWUP/DEMO.ZIP", {1997, 5, 17, 10, 30, 0}, demo_entries},
      {"arj", "FILES/NEWUP/DEMO.ARJ", {1997, 5, 18, 11, 0, 0}, demo_entries},
      {"lha", "FILES/NEWUP/DEMO.LZH", {1997, 5, 19, 12, 15, 0}, demo_entries},
      {"zip", "FILES/PROG/SOURCES.ZIP", {1996, 4, 1, 10, 0, 0}, source_entries},
  };
}

// Gives each archive an input directory named after it with .IN added, and one line in the list.
// The first line reads: zip FILES/NEWUP/DEMO.ZIP FILES/NEWUP/DEMO.ZIP.IN.
void WriteDemoStage(const fs::path& stage) {
  std::string list;
  for (const DemoArchive& archive : DemoArchives()) {
    const std::string inputs = archive.board_path + ".IN";
    for (const DemoArchive::Entry& entry : archive.entries) {
      const fs::path file = stage / inputs / entry.path;
      WriteHostFile(file, entry.content);
      SetHostFileTime(file, entry.date);
    }
    // Directories are dated after their files are in, which would change their times again.
    for (const DemoArchive::Entry& entry : archive.entries) {
      // The parent path is empty for entries at the top level, so of the present entries only DOCS
      // is dated. If several entries shared a directory, the date of the last would stand.
      const fs::path directory = fs::path(entry.path).parent_path();
      if (!directory.empty()) SetHostFileTime(stage / inputs / directory, entry.date);
    }
    // Single blanks separate the three fields, so a path with a blank in it would make the line
    // ambiguous.
    list += archive.tool + " " + archive.board_path + " " + inputs + "\n";
  }
  WriteHostFile(stage / "ARCHIVES.LST", list);
}

// Needs the finished archives below board_root before it is called. It does not make them, and an
// absent one costs only its entry in the file list.
void WriteDemoBoard(const fs::path& board_root, const fs::path& door_dir, std::ostream& log) {
  // Archives come from the archivers: date those that were made, and leave
  // out of the listing those that were not (the script has said why).
  std::vector<std::string> missing_archives;
  for (const DemoArchive& archive : DemoArchives()) {
    const fs::path file = board_root / archive.board_path;
    if (fs::exists(file)) {
      // Replaces the time at which the archiver ran with the fixed date from the table.
      SetHostFileTime(file, archive.date);
    } else {
      // Only the last part of the path is kept, so FILES/PROG/SOURCES.ZIP becomes SOURCES.ZIP, the
      // form used in FileSpec. Archive names must therefore differ between areas, or one missing
      // file would hide its namesake too.
      missing_archives.push_back(fs::path(archive.board_path).filename().string());
    }
  }
  // The list is taken by value, so filtering works on the lambda's own copy. Only the two areas
  // that hold archives go through it.
  const auto made = [&missing_archives](std::vector<FileSpec> files) {
    std::erase_if(files, [&missing_archives](const FileSpec& file) {
      return std::find(missing_archives.begin(), missing_archives.end(), file.name) != missing_archives.end();
    });
    return files;
  };

  // A record's position is its number here, so groups 1 to 5 and areas 1 to 9 are added in that
  // order without gaps. Inserting one in the middle means renumbering those after it and the group
  // numbers that refer to them.
  BoardBuilder board(board_root, Numbering::kRecordPosition);
  board.AddGroup(Group(1, "General files", 0));
  board.AddGroup(Group(2, "Programming", 0));
  board.AddGroup(Group(3, "Sysop area", 200));
  board.AddGroup(Group(4, "XY", 0));  // shorter than 3 characters: never listed
  board.AddGroup(Group(5, "Members", 150));

  AreaSpec programming = Area(3, "Programming", kProgramming, 2);
  programming.alt_groups = {1, 0, 0};  // also listed in General files
  AreaSpec sysop = Area(6, "Sysop tools", "C:\\FILES\\SYSOP\\", 3);
  sysop.list_security = 200;
  AreaSpec adults = Area(7, "Adults only (18+)", "C:\\FILES\\ADULTS\\", 1);
  adults.minimum_age = 18;
  AreaSpec members = Area(8, "Members lounge", "C:\\FILES\\MEMBERS\\", 5);
  // The limit of group 5 is not enough, because this area is also listed under General files, a
  // group with security 0.
  members.list_security = 150;
  // Two zeros stand before the group number, so a search that stopped at the first empty place
  // would miss it.
  members.alt_groups = {0, 0, 1};  // the third alternative group
  // Its group is number 4, the one whose name is too short to be listed.
  const AreaSpec hidden = Area(9, "Area of an unlisted group", "C:\\FILES\\HIDDEN\\", 4);

  // Kept in a variable because the tag list below must count positions in this same filtered list.
  const std::vector<FileSpec> new_uploads = made(NewUploads());
  board.AddArea(Area(1, "New uploads", kNewUploads, 1), new_uploads);
  board.AddArea(Area(2, "Text library", "C:\\FILES\\TEXTS\\", 1), LibraryFiles());
  board.AddArea(programming, made(ProgrammingFiles()));
  board.AddArea(Area(4, "Empty area", "C:\\FILES\\EMPTY\\", 1));
  // kHeaderOnly leaves out the description file, which is the case the README describes for this
  // area.
  board.AddArea(Area(5, "Lost descriptions", "C:\\FILES\\LOST\\", 1), SmallArea("LOST", {1996, 8, 1, 12, 0, 0}),
                AreaFilesOnDisk::kHeaderOnly);
  board.AddArea(sysop, SmallArea("SYSOP", {1997, 1, 10, 8, 30, 0}));
  board.AddArea(adults, SmallArea("ADULT", {1998, 3, 3, 23, 0, 0}));
  board.AddArea(members, SmallArea("MEMBER", {1999, 9, 9, 9, 9, 8}));
  board.AddArea(hidden, SmallArea("HIDDEN", {1995, 5, 5, 5, 5, 4}));

  // The caller of node 1, run with /M1: an ordinary caller with a small
  // allowance and two files tagged in an earlier run.
  ExitInfoSpec caller;
  caller.baud_rate = 38400;
  caller.user_name = "Demo Caller";
  caller.user_location = "Linux Land";
  caller.last_call_date = "01-06-97";
  // Below the 150 of Members lounge and the 200 of Sysop tools, so both stay closed to this
  // caller.
  caller.security_level = 100;
  caller.minutes_used = 0;
  // Day, month, year: this caller turned 18 on 24 June 1997, so under any later clock the age
  // limit of Adults only is met.
  caller.birth_date = "24-06-79";
  caller.minutes_left = 45;
  // Counted in kb: WORLD.TXT, at about 120 kb, is over it by design.
  caller.download_limit = 100;
  board.SetExitInfo(caller, 1);
  std::vector<TagSpec> tags;
  for (std::size_t i = 0; i < new_uploads.size(); ++i) {
    if (new_uploads[i].name == "README.TXT" || new_uploads[i].name == "WHATSNEW.TXT") {
      // The first number is the area, New uploads; the second is the position in it, counted from
      // 1. README.TXT is at 1, and WHATSNEW.TXT is at 5 when all three demo archives were made but
      // at 2 when none was.
      tags.push_back(TagSpecFor(new_uploads[i], 1, static_cast<std::uint16_t>(i + 1)));
    }
  }
  board.SetTagList(tags, 1);

  ConfigSpec config = board.MatchingConfig();
  config.external_viewer = "";  // the door's own viewer
  board.SetConfig(door_dir / "KELVANE.CFG", config);
  // Comes after all the Add and Set calls, once the builder has been given the whole board.
  board.Write();

  std::size_t files = 0;
  // Counts listed files, not files on disk: MISSING.ZIP is included, and archives that were not
  // made are left out.
  for (const BoardArea& area : board.areas()) files += area.files.size();
  log << "demo board: " << board.areas().size() << " areas, " << files << " files, drive C: is " << board_root.string()
      << "\n";
}

}  // namespace testsupport
