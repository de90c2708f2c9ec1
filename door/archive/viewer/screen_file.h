// The screen files n.KVL: the local screen kept on disk while a nested view
// uses the screen, so the view it came from can be put back exactly.
//
// A screen file holds 4004 bytes: the 4000 bytes of the local text screen
// (25 rows of 80 cells from the top left, a character byte and an attribute
// byte each, the foreground in the low four bits and the background in the
// high four), then the cursor column and the cursor row that SaveCursor
// remembered, 1-based, as 16-bit little-endian words.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "door/session/door_session.h"
#include "platform/dos_path.h"
#include "platform/text_screen.h"

namespace kelvane {

inline constexpr std::size_t kScreenFileSize = platform::kScreenBytes + 4;

// The screen file of a depth: depth + ".KVL" in the session directory, in
// the case of the EXITINFO.BBS there (door/session/session_files.h).
platform::ResolvedPath ScreenFilePath(const DoorSession& door, std::uint16_t depth);

// The bytes of a screen file.
std::array<std::uint8_t, kScreenFileSize> EncodeScreenFile(std::span<const std::uint8_t, platform::kScreenBytes> screen,
                                                           const SavedCursor& cursor);

// SaveCursor (the caller's terminal saves its cursor too), then the local
// screen and the remembered cursor place into a new file. A file that
// cannot be written is not reported and leaves nothing behind: the door
// goes on without it.
void SaveScreenFile(DoorSession& door, const platform::ResolvedPath& file);

// Reads a screen file and deletes it: its cursor place becomes the
// remembered one, both screens are cleared and rows 1 to 24, columns 1 to
// 79 drawn again from it, then RestoreCursor. Returns false when the file
// cannot be opened, or is shorter than a screen file (it is deleted then,
// and the screens are left as they are).
bool RestoreScreenFile(DoorSession& door, const platform::ResolvedPath& file);
// The same from the file's bytes, read already: false, with the screens left
// as they are, when they are fewer than a screen file.
bool RestoreScreenFromBytes(DoorSession& door, std::span<const std::uint8_t> bytes);

}  // namespace kelvane
