// KELVCFG.HLP from arbitrary bytes: one of its screens shown by the help
// viewer, paged with the keys the input gives; the screen outside the help
// window stays as it was, also when the keys run out (input ended reads as
// Esc). The input (FuzzInput): the screen number, a byte counting the key
// bytes and those bytes (a 0 and the next byte an extended key's scan code,
// any other byte that character's key), then the help file as the rest.
#include <string>

#include "platform/bios_keys.h"
#include "platform/console/local_keyboard.h"
#include "platform/text_screen.h"
#include "setup/screen_toolkit.h"
#include "testsupport/fuzz_files.h"

using testsupport::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  testsupport::FuzzInput input(data, size);
  const std::uint8_t screen_number = input.Byte();
  const std::string keys = input.Bytes(input.Byte());
  const std::string contents = input.Rest();

  platform::TextScreen screen;
  platform::QueuedKeyboard keyboard;
  kelvcfg::ScreenToolkit ui(screen, keyboard);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(keys[i]);
    if (byte == 0 && i + 1 < keys.size()) {
      keyboard.Push(platform::ExtendedKey(static_cast<std::uint8_t>(keys[++i])));
    } else {
      keyboard.Push(platform::KeyForCharacter(byte));
    }
  }
  screen.Fill('.', 0x17);
  const platform::ScreenImage before = screen.Save();
  ui.ShowHelpText(contents, screen_number);
  Require(screen.Save() == before);
  return 0;
}
