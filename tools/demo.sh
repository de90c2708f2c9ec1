#!/usr/bin/env bash
# Installs what is missing, builds the programs and the demo board, and runs
# the door in local mode on the demo board.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh demo
cmake -S . -B build -DKELVANE_TESTS=OFF
cmake --build build -j"$(nproc)"
exec build/bin/kelvane /L /LIST
