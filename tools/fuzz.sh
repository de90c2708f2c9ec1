#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (libFuzzer, ASan and UBSan) in
# build-fuzz/ and runs each one for a bounded time, several at once: the
# archive readers on seeds made from the shared fixtures and from archives
# the installed archivers make, WIDEVIEW's font decoder on Debian's console
# fonts, every other target on the seeds in tools/fuzz_seeds/<name>/.
# A crash, a hang, running out of memory or a sanitizer report fails the
# script, and the input that caused it is kept in build-fuzz/artifacts/.
# The corpus each target grows stays in build-fuzz/corpus/<target>/, so a
# long run goes on from where the last one stopped.
#
#   tools/fuzz.sh [SECONDS] [NAME[=SECONDS]...]
#     SECONDS  the time of each target (default 10, or KELVANE_FUZZ_SECONDS)
#     NAME     run only these targets (zip_archive, exit_info, ...), each for
#              the time given after it or else for SECONDS
#   KELVANE_FUZZ_JOBS  targets run at once (default KELVANE_JOBS, or every core)
#   KELVANE_JOBS       build jobs
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${KELVANE_FUZZ_SECONDS:-10}
if [[ ${1:-} =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
build=build-fuzz
jobs=${KELVANE_JOBS:-$(nproc)}
fuzz_jobs=${KELVANE_FUZZ_JOBS:-$jobs}

# The archive readers: NAME_archive_fuzzer on build-fuzz/seeds/NAME/.
formats=(zip arj lha arc rar rar5 seven_zip)
# The archive targets beyond one per format: archive_NAME_fuzzer on
# build-fuzz/seeds/NAME/.
archive_targets=(archive_detection)
# The other targets: NAME_fuzzer on tools/fuzz_seeds/NAME/.
parsers=(area_loader area_selection_lists exit_info tag_list language help_screen setup_help config_file menu_state
  caller_key_decoder lsar_index archiver_names screen_file screen_share key_decoder command_line area_scan)
# Targets whose seeds are files of installed packages: NAME_fuzzer on
# build-fuzz/seeds/NAME/, made below.
installed_targets=(psf_font)

# Every target by its short name, with its seed directory.
declare -A seeds_of=()
names=()
for format in "${formats[@]}"; do
  names+=("${format}_archive")
  seeds_of[${format}_archive]="$build/seeds/$format"
done
for target in "${archive_targets[@]}"; do
  names+=("$target")
  seeds_of[$target]="$build/seeds/${target#archive_}"
done
for parser in "${parsers[@]}"; do
  names+=("$parser")
  seeds_of[$parser]="tools/fuzz_seeds/$parser"
done
for target in "${installed_targets[@]}"; do
  names+=("$target")
  seeds_of[$target]="$build/seeds/$target"
done

# What to run: every target, or those named, with their times.
declare -A seconds_of=()
chosen=()
if [ $# -eq 0 ]; then
  chosen=("${names[@]}")
fi
for word in "$@"; do
  name=${word%%=*}
  name=${name%_fuzzer}
  if [ -z "${seeds_of[$name]+set}" ]; then
    echo "fuzz.sh: no target $name; the targets are: ${names[*]}" >&2
    exit 2
  fi
  chosen+=("$name")
  if [[ $word == *=* ]]; then
    seconds_of[$name]=${word#*=}
    [[ ${seconds_of[$name]} =~ ^[0-9]+$ ]] || { echo "fuzz.sh: $word: the time is whole seconds" >&2; exit 2; }
  fi
done

tools/deps.sh test
cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELVANE_FUZZ=ON -DKELVANE_SANITIZE=ON -DKELVANE_TESTS=OFF -DKELVANE_BENCHMARKS=OFF >/dev/null
targets=(archive_fuzz_seeds)
for name in "${chosen[@]}"; do targets+=("${name}_fuzzer"); done
cmake --build "$build" -j"$jobs" --target "${targets[@]}"

rm -rf "$build/seeds"
# The shared real-world archives beside the repository add seeds where they
# are there; without them the seeds are the made archives alone.
shared_archives=../shared/fixtures/archives
if [ ! -d "$shared_archives" ]; then
  echo "fuzz.sh: no shared archive corpus in $shared_archives; the archive seeds are made archives only"
fi
"$build/fuzz/archive_fuzz_seeds" "$shared_archives" "$build/seeds"
# WIDEVIEW's font decoder starts from Debian's console fonts, unpacked: PSF1
# with a table, PSF1 with sequences, and a PSF2 of another size.
mkdir -p "$build/seeds/psf_font"
for font in default8x16 Uni2-Fixed16 CyrAsia-Terminus12x6; do
  zcat "/usr/share/consolefonts/$font.psf.gz" >"$build/seeds/psf_font/$font.psf"
done
mkdir -p "$build/artifacts"

# fuzz NAME: runs build-fuzz/fuzz/NAME_fuzzer on its corpus and its seeds;
# its output goes to build-fuzz/artifacts/NAME_fuzzer.log.
fuzz() {
  local name=$1
  local fuzzer="${name}_fuzzer" time=${seconds_of[$name]:-$seconds}
  local corpus="$build/corpus/$fuzzer" seeds=()
  mkdir -p "$corpus"
  [ -d "${seeds_of[$name]}" ] && seeds=("${seeds_of[$name]}")
  "$build/fuzz/$fuzzer" -max_total_time="$time" -timeout=10 -rss_limit_mb=2048 -max_len=32768 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$fuzzer-" \
    "$corpus" "${seeds[@]}" >"$build/artifacts/$fuzzer.log" 2>&1
}

# report NAME STATUS: one line per target; the log's end when it failed.
report() {
  local name=$1 status=$2 log="$build/artifacts/${1}_fuzzer.log"
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log" >&2
    echo "${name}_fuzzer failed; the input is in $build/artifacts/" >&2
    return
  fi
  local runs time rss
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log")
  echo "${name}_fuzzer: $runs runs in ${time}s ($((runs / (time > 0 ? time : 1))) a second), peak ${rss} MB"
}

echo "fuzzing ${#chosen[@]} targets, $fuzz_jobs at once"
declare -A running=()  # pid -> target
failed=()
# Waits for one running target to end and reports it.
reap() {
  local pid status=0
  wait -n -p pid "${!running[@]}" || status=$?
  report "${running[$pid]}" "$status"
  [ "$status" -eq 0 ] || failed+=("${running[$pid]}")
  unset "running[$pid]"
}
for name in "${chosen[@]}"; do
  while [ ${#running[@]} -ge "$fuzz_jobs" ]; do reap; done
  fuzz "$name" &
  running[$!]=$name
done
while [ ${#running[@]} -gt 0 ]; do reap; done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing failed: ${failed[*]}" >&2
  exit 1
fi
