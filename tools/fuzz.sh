#!/usr/bin/env bash
# Builds the archive readers' fuzz targets with clang (libFuzzer, ASan and
# UBSan) in build-fuzz/ and runs each one for a short, bounded time on seeds
# made from the shared fixtures and from archives the installed archivers
# make. A crash, a hang, running out of memory or a sanitizer report fails
# the script, and the input that caused it is kept in build-fuzz/artifacts/.
#   tools/fuzz.sh [seconds per target]    (default 15, or KELVANE_FUZZ_SECONDS)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${KELVANE_FUZZ_SECONDS:-15}}
build=build-fuzz
formats=(zip arj lha arc rar)

tools/deps.sh test
cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELVANE_FUZZ=ON -DKELVANE_SANITIZE=ON -DKELVANE_TESTS=OFF -DKELVANE_BENCHMARKS=OFF >/dev/null
targets=(archive_fuzz_seeds)
for format in "${formats[@]}"; do targets+=("${format}_archive_fuzzer"); done
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

rm -rf "$build/seeds"
"$build/fuzz/archive_fuzz_seeds" ../shared/fixtures/archives "$build/seeds"
mkdir -p "$build/artifacts"
for format in "${formats[@]}"; do
  fuzzer="${format}_archive_fuzzer"
  mkdir -p "$build/corpus/$format"
  log="$build/artifacts/$fuzzer.log"
  echo "fuzzing $fuzzer for ${seconds}s"
  if ! "$build/fuzz/$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=32768 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$fuzzer-" \
      "$build/corpus/$format" "$build/seeds/$format" >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "$fuzzer failed; the input is in $build/artifacts/" >&2
    exit 1
  fi
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "$log" | tr '\n' ' '
  echo
done
