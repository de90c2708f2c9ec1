// Killing a piece of code at a chosen system call, for tests of what a kill
// at any moment leaves behind.
//
// The code runs once in a child process traced with ptrace: the child stops
// itself, the parent lets it run from one system call to the next and kills
// it with SIGKILL as it enters the chosen one, before that call does
// anything. Running the code killed at call 1, 2, 3, ... until it finishes
// tries every point at which a kill can fall, in the same order every run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace testsupport {

enum class KilledChildEnd : std::uint8_t {
  kKilled,    // killed on entering the chosen call
  kFinished,  // the code ended before it made that many calls
};

// Runs `work` in a child killed as it enters its `call`-th system call
// (1: the first after the child stopped itself). Nothing when the child
// cannot be made or traced.
std::optional<KilledChildEnd> RunKilledAtSystemCall(const std::function<void()>& work, std::uint64_t call);

}  // namespace testsupport
