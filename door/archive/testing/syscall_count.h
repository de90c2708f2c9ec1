// Counting the system calls a piece of code makes, for the benchmarks.
//
// The code runs once in a child process traced with ptrace: the child stops
// itself, the parent then counts every system call it enters until it
// ends. Memory the code allocates, files it opens, reads and seeks all
// count; nothing of the benchmark around it does.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace kelvane::archive_testing {

// How many system calls `work` makes (the child's own exit included); none
// when the child cannot be made or traced.
std::optional<std::uint64_t> CountSystemCalls(const std::function<void()>& work);

}  // namespace kelvane::archive_testing
