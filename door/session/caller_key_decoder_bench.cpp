// The caller's decoder over a flood of bytes, as a caller who pastes a page
// of text or holds a cursor key down sends them: the bytes decoded a second
// for plain text, for cursor keys and for UTF-8 text, beside BM_ByteLoop,
// the same plain text only looked at one byte at a time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "door/session/caller_key_decoder.h"

namespace kelvane {
namespace {

std::string Repeated(const std::string& unit, std::size_t size) {
  std::string bytes;
  while (bytes.size() < size) bytes += unit;
  return bytes;
}

constexpr std::size_t kFloodBytes = 64 * 1024;

void DecodeFlood(benchmark::State& state, const std::string& bytes, CallerKeyDecoder::Charset charset) {
  CallerKeyDecoder decoder;
  decoder.SetCharset(charset);
  decoder.SetPageKeys('M', 'B');
  for (auto _ : state) {
    unsigned keys = 0;
    for (const char c : bytes) {
      if (decoder.Feed(static_cast<std::uint8_t>(c))) ++keys;
    }
    benchmark::DoNotOptimize(keys);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

const std::string kPlainText = Repeated("The quick brown fox jumps over the lazy dog.\r", kFloodBytes);

void BM_ByteLoop(benchmark::State& state) {
  for (auto _ : state) {
    unsigned carriage_returns = 0;
    for (const char c : kPlainText) {
      benchmark::DoNotOptimize(c);
      if (c == '\r') ++carriage_returns;
    }
    benchmark::DoNotOptimize(carriage_returns);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPlainText.size()));
}
BENCHMARK(BM_ByteLoop);

void BM_PlainText(benchmark::State& state) {
  DecodeFlood(state, kPlainText, CallerKeyDecoder::Charset::kCp437);
}
BENCHMARK(BM_PlainText);

void BM_CursorKeys(benchmark::State& state) {
  DecodeFlood(state, Repeated("\x1b[B\x1b[1;5A\x1bOC\x1b[6~\x1b[U", kFloodBytes), CallerKeyDecoder::Charset::kCp437);
}
BENCHMARK(BM_CursorKeys);

void BM_Utf8Text(benchmark::State& state) {
  DecodeFlood(state, Repeated("caf\xC3\xA9 \xE2\x96\x88\xE2\x96\x88 na\xC3\xAFve \xE2\x82\xAC\r", kFloodBytes),
              CallerKeyDecoder::Charset::kUtf8);
}
BENCHMARK(BM_Utf8Text);

}  // namespace
}  // namespace kelvane
