// The sysop terminal's key decoder from arbitrary bytes: each byte comes
// from the terminal, except 0xFE followed by 0xFF, which is the escape delay
// passing. A byte completes at most two keys, every key is a character or an
// extended key with its scan code, nothing is held after the delay, and
// whatever came before, the decoder reads the next key as sent: once the
// delay has passed, "x" is x and ESC [ A is Up.
#include <cstdint>
#include <vector>

#include "platform/bios_keys.h"
#include "platform/console/key_decoder.h"

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::KeyDecoder decoder;
  std::vector<platform::BiosKey> keys;
  for (std::size_t i = 0; i < size; ++i) {
    const std::size_t before = keys.size();
    if (data[i] == 0xFE && i + 1 < size && data[i + 1] == 0xFF) {
      ++i;
      decoder.Timeout(keys);
      Require(!decoder.Waiting());
    } else {
      decoder.Feed(data[i], keys);
    }
    Require(keys.size() - before <= 2);
  }
  for (const platform::BiosKey& key : keys) Require(key.ch != 0 || key.scan != 0);

  for (const auto& [bytes, expected] :
       {std::pair{"x", platform::KeyForCharacter('x')}, std::pair{"\x1b[A", platform::ExtendedKey(72)}}) {
    std::vector<platform::BiosKey> next;
    decoder.Timeout(next);
    next.clear();
    decoder.Feed(bytes, next);
    Require(next.size() == 1 && next[0] == expected && !decoder.Waiting());
  }
  return 0;
}
