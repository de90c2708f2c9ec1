#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (libFuzzer, ASan and UBSan) in
# build-fuzz/ and runs each one for a short, bounded time: the archive
# readers on seeds made from the shared fixtures and from archives the
# installed archivers make, the readers of the board's and the session's
# files (and the caller's key decoder) on the seeds in tools/fuzz_seeds/.
# A crash, a hang, running out of memory or a sanitizer report fails the
# script, and the input that caused it is kept in build-fuzz/artifacts/.
#   tools/fuzz.sh [seconds per target]    (default 10, or KELVANE_FUZZ_SECONDS)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${KELVANE_FUZZ_SECONDS:-10}}
build=build-fuzz
formats=(zip arj lha arc rar rar5 seven_zip)
# The archive targets beyond one per format, with their seeds in
# build-fuzz/seeds/<name>/ as well.
archive_targets=(archive_detection)
# The other targets, each with its seeds in tools/fuzz_seeds/<name>/.
parsers=(area_loader area_selection_lists exit_info tag_list language help_screen setup_help config_file menu_state
  caller_key_decoder)

tools/deps.sh test
cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELVANE_FUZZ=ON -DKELVANE_SANITIZE=ON -DKELVANE_TESTS=OFF -DKELVANE_BENCHMARKS=OFF >/dev/null
targets=(archive_fuzz_seeds)
for format in "${formats[@]}"; do targets+=("${format}_archive_fuzzer"); done
for target in "${archive_targets[@]}"; do targets+=("${target}_fuzzer"); done
for parser in "${parsers[@]}"; do targets+=("${parser}_fuzzer"); done
cmake --build "$build" -j"${KELVANE_JOBS:-$(nproc)}" --target "${targets[@]}"

rm -rf "$build/seeds"
"$build/fuzz/archive_fuzz_seeds" ../shared/fixtures/archives "$build/seeds"
mkdir -p "$build/artifacts"

# fuzz NAME SEEDS_DIR: runs build-fuzz/fuzz/NAME on its corpus and the seeds.
fuzz() {
  local fuzzer=$1 seeds=$2
  mkdir -p "$build/corpus/$fuzzer"
  local log="$build/artifacts/$fuzzer.log"
  echo "fuzzing $fuzzer for ${seconds}s"
  if ! "$build/fuzz/$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=32768 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$fuzzer-" \
      "$build/corpus/$fuzzer" "$seeds" >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "$fuzzer failed; the input is in $build/artifacts/" >&2
    exit 1
  fi
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "$log" | tr '\n' ' '
  echo
}

for format in "${formats[@]}"; do fuzz "${format}_archive_fuzzer" "$build/seeds/$format"; done
for target in "${archive_targets[@]}"; do fuzz "${target}_fuzzer" "$build/seeds/${target#archive_}"; done
for parser in "${parsers[@]}"; do fuzz "${parser}_fuzzer" "tools/fuzz_seeds/$parser"; done
