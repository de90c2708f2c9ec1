#!/usr/bin/env bash
# One caller's keyword search on a board written by kvboard, run as a whole
# process, for timing it (with /usr/bin/time, perf stat, strace -c, ...):
# the door's KEYWORD mode on standard input and output, the keyword typed,
# the two messages of the scan let by, QUIT in the final menu.
#   tools/search_session.sh DOOR BOARD_DIR [KEYWORD]
# DOOR is the kelvane executable (it is linked into BOARD_DIR/DOORS, where
# its configuration is); KEYWORD defaults to one no description holds.
set -euo pipefail
door=$1
board=$(cd "$2" && pwd)
keyword=${3:-NOWHERE TO BE FOUND}
ln -f "$door" "$board/DOORS/kelvane" 2>/dev/null || cp -f "$door" "$board/DOORS/kelvane"
keys=$(mktemp -u "${TMPDIR:-/tmp}/kelvane-keys.XXXXXX")
mkfifo "$keys"
trap 'rm -f "$keys"' EXIT
cd "$board/DOORS"
# The time scale (100 unless KELVANE_TIME_SCALE says otherwise) only
# shortens the pauses of the messages and the closing screen; the keys the
# caller typed ahead cut the messages short.
KELVANE_DRIVE_C="$board" RA='C:\RA' TEMP='C:\TEMP' KELVANE_CONSOLE=none KELVANE_TIME_SCALE=${KELVANE_TIME_SCALE:-100} \
  ./kelvane /KEYWORD <"$keys" >/dev/null &
pid=$!
exec 3>"$keys"
printf '%s\rqqqq' "$keyword" >&3
status=0
wait "$pid" || status=$?
exec 3>&-
exit "$status"
