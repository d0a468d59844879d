#!/bin/sh
# Fuzzes every reader and parser for a given time each (default 600 s), starting from the
# committed corpora: the BMP and PNG readers, the Shoebox archive directory, the WAV reader, the
# HTTP response reader, key/value and line-record files, the text conversions, the network's
# messages and search replies, and the 3D scene's OBJ and glTF models. Prints each
# target's executions and result. New inputs are kept in the build folder; an input that finds
# a fault is copied into tests/fuzz/corpus/<kind>/, where the replay tests run it from then on.
#   tests/fuzz/run_fuzzers.sh [seconds per fuzzer] [build folder] [kind...]
set -eu
seconds=${1:-600}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=${2:-$source_dir/build-fuzz}
kinds="bmp png shoebox wav http ini line text message discovery obj gltf"
if [ $# -gt 2 ]; then
  shift 2
  kinds="$*"
fi
present=""
for kind in $kinds; do
  [ -f "$source_dir/tests/fuzz/${kind}_fuzzer.cpp" ] && present="$present $kind"
done
CC=clang CXX=clang++ cmake -S "$source_dir" -B "$build" -DKESTREL_FUZZ=ON -DKESTREL_BUILD_APP=OFF \
  -DKESTREL_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# shellcheck disable=SC2046
cmake --build "$build" -j2 --target $(for kind in $present; do printf 'fuzz_%s ' "$kind"; done) \
  >"$build/fuzz-build.log" 2>&1 || { cat "$build/fuzz-build.log"; exit 1; }
status=0
for kind in $present; do
  work="$build/fuzz/corpus-$kind"
  log="$build/fuzz/$kind.log"
  mkdir -p "$work"
  rm -f "$build/fuzz/$kind-"*
  # Text inputs find their faults small; the files and archives need room.
  case $kind in ini|line|text) max_len=4096 ;; *) max_len=65536 ;; esac
  echo "fuzzing $kind for $seconds s"
  if "$build/fuzz/fuzz_$kind" -max_total_time="$seconds" -max_len=$max_len -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$build/fuzz/$kind-" "$work" "$source_dir/tests/fuzz/corpus/$kind" >"$log" 2>&1; then
    result=clean
  else
    status=1
    result="FAULT, see $log"
    for finding in "$build/fuzz/$kind-"*; do
      [ -f "$finding" ] || continue
      name=${finding#"$build/fuzz/$kind-"}
      cp "$finding" "$source_dir/tests/fuzz/corpus/$kind/$name"
      result="$result; input added as tests/fuzz/corpus/$kind/$name"
    done
  fi
  runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$log" | tail -n 1)
  [ -n "$runs" ] || runs=$(grep -o '^#[0-9]*' "$log" | tail -n 1 | tr -d '#')
  echo "fuzz_$kind: ${runs:-0} executions in $seconds s, $result"
done
exit $status
