// The caller's bytes as keys, from arbitrary input, plain or telnet: the
// first byte picks telnet (the filter takes its commands off first), the
// UTF-8 charset and keys for PgDn and PgUp; then each byte either is a
// byte from the line or, when it is 0xFF after a 0xFE marker, the escape
// delay passing. Every key is one a
// key wait can return, and no sequence is left half read for ever: a lone
// ESC is always settled by the delay.
#include <string>

#include "door/session/caller_key_decoder.h"
#include "platform/link_telnet.h"
#include "testsupport/fuzz_files.h"

using testsupport::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool telnet = (data[0] & 1) != 0;
  kelvane::CallerKeyDecoder decoder;
  if ((data[0] & 2) != 0) decoder.SetCharset(kelvane::CallerKeyDecoder::Charset::kUtf8);
  if ((data[0] & 4) != 0) decoder.SetPageKeys('M', 'B');
  platform::TelnetFilter filter;
  std::string line;
  std::string replies;
  std::size_t keys = 0;
  const auto feed = [&](std::uint8_t byte) {
    if (decoder.Feed(byte)) ++keys;
  };
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == 0xFE && i + 1 < size && data[i + 1] == 0xFF) {
      ++i;
      const bool held = decoder.EscapeHeld();
      const std::optional<std::uint8_t> key = decoder.Timeout();
      Require(!held || key == std::optional<std::uint8_t>(27));
      Require(!decoder.EscapeHeld());
      continue;
    }
    if (!telnet) {
      feed(data[i]);
      continue;
    }
    line.clear();
    filter.Receive(std::span(data + i, 1), line, replies);
    for (const char c : line) feed(static_cast<std::uint8_t>(c));
  }
  Require(keys <= size);
  Require(replies.size() <= 3 * size);
  return 0;
}
