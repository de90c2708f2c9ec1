#!/usr/bin/env bash
# Installs what is missing, builds the programs and the demo board, and runs
# the door on the demo board: in local mode listing area 1 (/L /LIST) unless
# other switches are given, e.g. tools/demo.sh /M1 /LIST for the caller of
# node 1.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh demo
cmake -S . -B build -DKELVANE_TESTS=OFF
cmake --build build -j"$(nproc)"

# Drive C: of the demo board is build/demo; RA names its system directory.
# The door reads KELVANE.CFG and KELVANE.NFO from its own directory and the
# language file KELVANE.TXT from the current one, so it runs from build/bin.
export KELVANE_DRIVE_C="$PWD/build/demo"
export RA='C:\RA'
export TEMP='C:\TEMP'
cd build/bin
if [ $# -eq 0 ]; then set -- /L /LIST; fi
exec ./kelvane "$@"
