// The language file's contents from arbitrary bytes, as the door's start-up
// reads them: every text within 70 characters, none with a control byte, at
// most 50 of them, and the numbers outside the file's give the empty text.
#include <string_view>

#include "door/session/language.h"
#include "testsupport/fuzz_files.h"

using testsupport::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kelvane::LanguageTable table;
  table.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  Require(table.count() <= kelvane::kMaxLanguageTexts);
  for (int n = -1; n <= static_cast<int>(kelvane::kMaxLanguageTexts) + 1; ++n) {
    const std::string text = table.GetText(n);
    Require(text.size() <= kelvane::kMaxLanguageTextLength);
    if (n < 1 || n > table.count()) Require(text.empty());
    for (const char c : text) Require(static_cast<unsigned char>(c) >= 32);
  }
  return 0;
}
