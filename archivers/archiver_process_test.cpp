#include "archivers/archiver_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace kelvane::archivers {
namespace {

// Input and output pass at once: a program that writes while it reads
// (cat) takes more than a pipe holds either way without either side
// waiting for ever.
TEST(RunForOutput, PassesInputAndOutputLargerThanAPipe) {
  std::string input(1 << 20, 'x');
  input += "end\n";
  const std::optional<ProgramOutput> output = RunForOutput({"cat"}, kNoArchive, input);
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
  EXPECT_FALSE(RunForOutput({"kelvane-no-such-program"}, kNoArchive, "x"));
  // A program that ends without reading its input is no failure.
  const std::optional<ProgramOutput> early = RunForOutput({"true"}, kNoArchive, std::string(1 << 20, 'x'));
  ASSERT_TRUE(early);
  EXPECT_EQ(early->exit_code, 0);
}

// The archive's descriptor, which its alias names, is the one descriptor of
// the wrapper's the archiver gets besides its streams: another one the
// wrapper holds open without close-on-exec is not passed on.
TEST(RunForOutput, TheArchiverInheritsTheArchivesDescriptorAlone) {
  const int archive = open("/dev/null", O_RDONLY);
  const int other = open("/dev/null", O_RDONLY);
  ASSERT_GE(archive, 3);
  ASSERT_GE(other, 3);
  const std::string script = "for fd in " + std::to_string(archive) + " " + std::to_string(other) +
                             "; do test -e /proc/self/fd/$fd && echo $fd; done; true";
  const std::optional<ProgramOutput> output = RunForOutput({"sh", "-c", script}, archive);
  close(archive);
  close(other);
  ASSERT_TRUE(output);
  EXPECT_EQ(output->text, std::to_string(archive) + "\n");
}

}  // namespace
}  // namespace kelvane::archivers
