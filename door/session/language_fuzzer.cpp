// The language file from arbitrary bytes, read by the door's start-up from
// a file: every text within 70 characters, none with a control byte, at most
// 50 of them, and the numbers outside the file's give the empty text.
#include <string>

#include "door/session/door_run.h"
#include "door/session/language.h"
#include "door/session/testing/fake_door.h"
#include "testsupport/fuzz_files.h"

using testsupport::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path =
      testsupport::WriteFuzzFile("KELVANE.TXT", std::string_view(reinterpret_cast<const char*>(data), size)).string();
  kelvane::testing::FakeDoor fake;
  Require(!kelvane::testing::EndCode([&] { kelvane::LoadLanguage(fake.door, path); }).has_value());
  const kelvane::LanguageTable& table = fake.door.language;
  Require(table.count() <= kelvane::kMaxLanguageTexts);
  for (int n = -1; n <= static_cast<int>(kelvane::kMaxLanguageTexts) + 1; ++n) {
    const std::string text = table.GetText(n);
    Require(text.size() <= kelvane::kMaxLanguageTextLength);
    if (n < 1 || n > table.count()) Require(text.empty());
    for (const char c : text) Require(static_cast<unsigned char>(c) >= 32);
  }
  return 0;
}
