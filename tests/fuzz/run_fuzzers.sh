#!/bin/sh
# Fuzzes the BMP reader, the PNG reader, the Shoebox archive directory, the WAV reader and the
# HTTP response reader for a given time each, starting from the committed corpora. New inputs
# are kept in the build folder; inputs worth keeping can be copied into
# tests/fuzz/corpus/<kind>/ (the replay tests pick them up).
#   tests/fuzz/run_fuzzers.sh [seconds per fuzzer] [build folder]
set -eu
seconds=${1:-60}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=${2:-$source_dir/build-fuzz}
CC=clang CXX=clang++ cmake -S "$source_dir" -B "$build" -DKESTREL_FUZZ=ON -DKESTREL_BUILD_APP=OFF \
  -DKESTREL_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target fuzz_bmp fuzz_png fuzz_shoebox fuzz_wav fuzz_http
status=0
for kind in bmp png shoebox wav http; do
  work="$build/fuzz/corpus-$kind"
  mkdir -p "$work"
  echo "fuzzing $kind for $seconds s"
  "$build/fuzz/fuzz_$kind" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
    -artifact_prefix="$build/fuzz/$kind-" "$work" "$source_dir/tests/fuzz/corpus/$kind" \
    >"$build/fuzz/$kind.log" 2>&1 || { status=1; echo "fuzz_$kind found a fault: see $build/fuzz/$kind.log"; }
done
exit $status
