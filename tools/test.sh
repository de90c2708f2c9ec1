#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test, runs the tests of the tick
# thread and the child processes under ThreadSanitizer, then the fuzzers.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh test
jobs=${KELVANE_JOBS:-$(nproc)}
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DKELVANE_SANITIZE=ON -DKELVANE_BENCHMARKS=ON -DKELVANE_WERROR=ON
cmake --build build-test -j"$jobs"
ctest --test-dir build-test --output-on-failure -j"$jobs"

# The tests of the tick thread and the child processes again, under
# ThreadSanitizer, in build-tsan/: only their targets (and the door, which
# the chat test runs as a whole process) are built, and only their tests run.
tsan_targets=(kelvane
  kelvane_platform_ticks_test kelvane_platform_spawn_test kelvane_platform_process_tree_test
  kelvane_launch_exec_swap_test kelvane_launch_external_programs_test
  kelvane_session_time_guard_test kelvane_session_key_input_test kelvane_session_door_run_test
  kelvane_session_session_log_test kelvane_lister_chatter_test kelvane_lister_lister_wiring_test
  kelvane_lister_chatter_e2e_test)
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DKELVANE_SANITIZE_THREAD=ON -DKELVANE_WERROR=ON >/dev/null
cmake --build build-tsan -j"$jobs" --target "${tsan_targets[@]}"
# A ThreadSanitizer report fails the test whose process made it.
TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}" ctest --test-dir build-tsan --output-on-failure -j"$jobs" \
  -E '_NOT_BUILT$|^TestNamesNameTheirCases$'

tools/fuzz.sh
