/*
 * Turns the live local screen into a flat byte image on disk and back. Saving encodes the screen
 * memory together with door.saved_cursor; restoring reads the bytes and hands them to
 * RestoreScreenFromBytes, which needs no file. Both directions go through door.saved_cursor, so it
 * has to be filled before encoding and again before RestoreCursor.
 */
#include "door/archive/viewer/screen_file.h"

#include <algorithm>

#include "base/little_endian.h"
#include "base/text_helpers.h"
#include "door/lister/chatter.h"
#include "door/session/session_files.h"
#include "door/session/terminal_output.h"
#include "platform/dos_file.h"

namespace kelvane {
namespace {

// With 4000 screen bytes the column takes bytes 4000 and 4001 and the row 4002 and 4003, which
// fills kScreenFileSize exactly.
constexpr std::size_t kCursorColumnOffset = platform::kScreenBytes;
constexpr std::size_t kCursorRowOffset = platform::kScreenBytes + 2;

}  // namespace

// Depth 1 gives 1.KVL and depth 2 gives 2.KVL, so a deeper view does not overwrite the screen kept
// for an outer one.
platform::ResolvedPath ScreenFilePath(const DoorSession& door, std::uint16_t depth) {
  return SessionFilePath(door.paths.drives, door.paths.SessionDir, IntToStr(depth) + ".KVL");
}

std::array<std::uint8_t, kScreenFileSize> EncodeScreenFile(std::span<const std::uint8_t, platform::kScreenBytes> screen,
                                                           const SavedCursor& cursor) {
  std::array<std::uint8_t, kScreenFileSize> bytes{};
  std::copy(screen.begin(), screen.end(), bytes.begin());
  // Low byte first: column 80 is stored as 50 00 in hex.
  StoreLe16(bytes, kCursorColumnOffset, static_cast<std::uint16_t>(cursor.column));
  StoreLe16(bytes, kCursorRowOffset, static_cast<std::uint16_t>(cursor.row));
  return bytes;
}

void SaveScreenFile(DoorSession& door, const platform::ResolvedPath& path) {
  SaveCursor(door);
  const std::array<std::uint8_t, kScreenFileSize> bytes = EncodeScreenFile(door.screen.Memory(), door.saved_cursor);
  platform::DosFile file;
  if (platform::DosFile::Create(path, file) != platform::DosError::kNone) return;
  // Kept instead of returning at once, so that Close runs after a failed write too and comes
  // before the delete.
  const bool written = file.Write(bytes) == platform::DosError::kNone;
  // A screen file that could not be written whole is not restored from;
  // removing it is clean-up on a way that has failed already.
  if (file.Close() != platform::DosError::kNone || !written) platform::IgnoreDosError(platform::DeleteDosFile(path));
}

bool RestoreScreenFile(DoorSession& door, const platform::ResolvedPath& path) {
  std::array<std::uint8_t, kScreenFileSize> bytes{};
  bool complete = false;
  {
    // The inner block ends this object's life before the path is deleted.
    platform::DosFile file;
    if (platform::DosFile::OpenForReading(path, file) != platform::DosError::kNone) return false;
    complete = file.ReadExactly(bytes) == platform::DosError::kNone;
  }
  // Read (or found unreadable), the file has served; one left behind is
  // removed at the next start as well.
  platform::IgnoreDosError(platform::DeleteDosFile(path));
  if (!complete) return false;
  return RestoreScreenFromBytes(door, bytes);
}

bool RestoreScreenFromBytes(DoorSession& door, std::span<const std::uint8_t> bytes) {
  // Checked before the session is touched, as the fixed offsets below rely on it; 4003 bytes
  // change nothing, and bytes past 4004 are ignored.
  if (bytes.size() < kScreenFileSize) return false;
  door.saved_cursor.column = LoadLe16(bytes, kCursorColumnOffset);
  door.saved_cursor.row = LoadLe16(bytes, kCursorRowOffset);
  platform::ScreenImage screen{};
  std::copy(bytes.begin(), bytes.begin() + platform::kScreenBytes, screen.begin());
  RepaintScreen(door, screen);
  // Comes last because the repainting itself moves the cursor.
  RestoreCursor(door);
  return true;
}

}  // namespace kelvane
