#!/usr/bin/env bash
# The door attacked from outside, for a few minutes (not part of tools/test.sh):
# hang-ups after every k bytes of a scripted session, kill -9 at random
# moments of the write-back, a caller who stops reading at the time limit,
# and many doors at once on one board (250 unless --doors says otherwise).
# Every exit code and every EXITINFO.BBS and TAGLIST.RA the door leaves is
# checked; a table of the results ends the run, and the exit status is 1
# when any check failed.
#   tools/soak.sh [--doors N] [--kills N] [--stalls N] [--hangups N]
# The door is built without sanitizers (build-soak/), so that the memory
# figures are the door's own.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh test
cmake -S . -B build-soak -DCMAKE_BUILD_TYPE=Release -DKELVANE_TESTS=ON -DKELVANE_BENCHMARKS=OFF >/dev/null
cmake --build build-soak -j"$(nproc)" --target kelvane kvsoak >/dev/null
# Every door and its caller hold descriptors; 250 of each need more than 1024.
ulimit -n 4096 2>/dev/null || true
exec build-soak/tests/kvsoak build-soak/bin/kelvane "$@"
