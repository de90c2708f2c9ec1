// KELVCFG.HLP from arbitrary bytes: one of its screens (the first input
// byte says which) shown by the help viewer, paged with Enter; the screen
// outside the help window stays as it was.
#include <string>

#include "setup/screen_toolkit.h"
#include "setup/setup_test_fixture.h"
#include "testsupport/fuzz_files.h"

using testsupport::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string path =
      testsupport::WriteFuzzFile("KELVCFG.HLP", std::string_view(reinterpret_cast<const char*>(data + 1), size - 1))
          .string();
  kelvcfg::testing::ToolkitRig rig(path);
  rig.screen.Fill('.', 0x17);
  const platform::ScreenImage before = rig.screen.Save();
  for (int i = 0; i < 32; ++i) rig.keys.Enter();
  Require(rig.ui.ShowHelp(data[0]) == platform::DosError::kNone);
  Require(rig.screen.Save() == before);
  return 0;
}
