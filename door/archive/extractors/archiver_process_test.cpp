#include "door/archive/extractors/child_process.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvane::extractors {
namespace {

// Input and output pass at once: a program that writes while it reads
// (cat) takes more than a pipe holds either way without either side
// waiting for ever.
TEST(RunForOutput, PassesInputAndOutputLargerThanAPipe) {
  std::string input(1 << 20, 'x');
  input += "end\n";
  const std::optional<ProgramOutput> output = RunForOutput({"cat"}, input);
  ASSERT_TRUE(output);
  EXPECT_EQ(output->exit_code, 0);
  EXPECT_EQ(output->text, input);
}

TEST(RunForOutput, GivesTheExitCodeAndNoneForASignalOrAMissingProgram) {
  const std::optional<ProgramOutput> three = RunForOutput({"sh", "-c", "echo listed; exit 3"});
  ASSERT_TRUE(three);
  EXPECT_EQ(three->exit_code, 3);
  EXPECT_EQ(three->text, "listed\n");
  EXPECT_FALSE(RunForOutput({"sh", "-c", "kill -9 $$"}));
  EXPECT_FALSE(RunForOutput({"kelvane-no-such-program"}, std::string("x")));
  // A program that ends without reading its input is no failure.
  const std::optional<ProgramOutput> early = RunForOutput({"true"}, std::string(1 << 20, 'x'));
  ASSERT_TRUE(early);
  EXPECT_EQ(early->exit_code, 0);
}

}  // namespace
}  // namespace kelvane::extractors
