// The screen files n.KVL from arbitrary bytes, as the viewer reads one back
// when it leaves a nested view: a file shorter than a screen file restores
// nothing; any other puts its cursor place and its screen back on both
// screens. Where the saved cells hold no byte the teletype acts on, the
// local screen shows rows 1 to 24, columns 1 to 79, as the file has them;
// where they hold no control byte at all, so does the caller's terminal.
#include <span>
#include <string>

#include "config/config_file.h"
#include "door/archive/viewer/screen_file.h"
#include "door/session/testing/fake_door.h"
#include "testsupport/ansi_screen_model.h"
#include "testsupport/fuzz_files.h"

using testsupport::Require;

namespace {

// Bell, backspace, line feed and carriage return move the cursor instead
// of taking a cell.
bool TeletypeByte(std::uint8_t byte) {
  return byte == 7 || byte == 8 || byte == 10 || byte == 13;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  bool no_teletype = size >= kelvane::kScreenFileSize;
  bool printable = no_teletype;
  for (std::size_t cell = 0; no_teletype && cell < platform::kScreenCells; ++cell) {
    const std::uint8_t byte = data[cell * 2];
    no_teletype = !TeletypeByte(byte);
    printable = printable && byte >= 32 && byte != 127;
  }
  kelvane::testing::FakeDoor fake;
  // What the caller is sent is looked at only for a screen it can show.
  if (!printable) fake.link.ForgetSends();
  fake.door.config = kelvane::DefaultConfig("C:\\RA");
  fake.StartSession(/*local=*/false);
  fake.link.ClearSent();
  const platform::ScreenImage before = fake.door.screen.Save();

  const bool restored = kelvane::RestoreScreenFromBytes(fake.door, file);
  Require(restored == (size >= kelvane::kScreenFileSize));
  if (!restored) {
    Require(fake.door.screen.Save() == before);
    return 0;
  }
  Require(fake.door.screen.CursorColumn() >= 1 && fake.door.screen.CursorColumn() <= platform::kScreenColumns);
  Require(fake.door.screen.CursorRow() >= 1 && fake.door.screen.CursorRow() <= platform::kScreenRows);
  if (!no_teletype) return 0;

  testsupport::AnsiScreenModel caller;
  if (printable) caller.Feed(fake.link.Sent());
  for (int row = 1; row <= 24; ++row) {
    for (int column = 1; column <= 79; ++column) {
      const std::size_t cell = static_cast<std::size_t>((row - 1) * platform::kScreenColumns + column - 1);
      Require(fake.door.screen.CellAt(column, row).ch == data[cell * 2]);
      Require(fake.door.screen.CellAt(column, row).attribute == data[cell * 2 + 1]);
      if (printable) Require(static_cast<std::uint8_t>(caller.At(column, row).ch) == data[cell * 2]);
    }
  }
  return 0;
}
