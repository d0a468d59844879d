#!/usr/bin/env bash
# Installs the built runtime into a scratch prefix, then builds a small game against it twice:
# once through find_package(kestrel), once through pkg-config.
set -euo pipefail
build_dir=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
internal=$(find "$work/prefix/include" -name '*_c.h' -o -path '*/kestrel/platform/*' | head -n 5)
if [ -n "$internal" ]; then
  echo "internal headers installed: $internal"
  exit 1
fi
cmake -S "$source_dir/tests/install/consumer" -B "$work/cmake-build" \
  -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
"$work/cmake-build/consumer" >/dev/null

libdir=$(find "$work/prefix" -name kestrel.pc -printf '%h\n' | head -n 1)
# Exactly the README's command line.
export PKG_CONFIG_PATH="$libdir"
g++ -std=c++17 "$source_dir/tests/install/consumer/main.cpp" -o "$work/pc-consumer" $(pkg-config --cflags --libs kestrel)
"$work/pc-consumer" >/dev/null
echo "installed runtime works with find_package and pkg-config"
