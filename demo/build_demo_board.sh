#!/usr/bin/env bash
# Builds the demo board (run by the build, see demo/CMakeLists.txt):
#   build_demo_board.sh <make_demo_board> <board dir> <door dir>
# The board dir stands for drive C:. The archives are made by the real
# archivers; one that is not installed is skipped with a line saying so.
set -euo pipefail
generator=$1 board=$2 door_dir=$3
stage="$board/STAGE"

# Start from a clean board: only the directories this script makes.
rm -rf "$board/RA" "$board/FILES" "$board/TEMP" "$stage"
mkdir -p "$board" "$door_dir"

"$generator" stage "$stage"

make_archive() {
  local tool=$1 archive=$2 inputs=$3
  case "$tool" in
    zip) zip -q -X -r "$archive" . ;;
    arj) arj a -y -r "$archive" '*' >/dev/null ;;
    lha) lha a1q "$archive" * ;;  # level-1 headers, as DOS LHA writes them
    *) echo "demo board: unknown archiver $tool for $(basename "$archive")" >&2; return 1 ;;
  esac
}

while read -r tool archive inputs; do
  [ -n "$tool" ] || continue
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "demo board: $tool not found, skipping $(basename "$archive")"
    continue
  fi
  mkdir -p "$(dirname "$board/$archive")"
  (cd "$stage/$inputs" && make_archive "$tool" "$board/$archive" "$inputs")
done <"$stage/ARCHIVES.LST"

"$generator" board "$board" "$door_dir"
rm -rf "$stage"
