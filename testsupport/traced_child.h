// Running a piece of code in a child process traced with ptrace, from one
// system call to the next: to count the calls it makes (for the benchmarks)
// or to kill it at a chosen one (for tests of what a kill at any moment
// leaves behind).
//
// The child stops itself first, so nothing of the test around the code is
// seen; then every system call the code enters is a stop of the parent's.
// Memory the code allocates, files it opens, reads and seeks all count.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace testsupport {

// How many system calls `work` makes (the child's own exit included); none
// when the child cannot be made or traced, or when the code fails.
std::optional<std::uint64_t> CountSystemCalls(const std::function<void()>& work);

enum class KilledChildEnd : std::uint8_t {
  kKilled,    // killed on entering the chosen call
  kFinished,  // the code ended before it made that many calls
};

// Runs `work` in a child killed with SIGKILL as it enters its `call`-th
// system call (1: the first after the child stopped itself), before that
// call does anything. Running the code killed at call 1, 2, 3, ... until it
// finishes tries every point at which a kill can fall, in the same order
// every run. Nothing when the child cannot be made or traced.
std::optional<KilledChildEnd> RunKilledAtSystemCall(const std::function<void()>& work, std::uint64_t call);

}  // namespace testsupport
