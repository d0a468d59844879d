#!/usr/bin/env bash
# Installs the built runtime into a scratch prefix, then builds a small game against it twice:
# once through find_package(kestrel), once through pkg-config.
set -euo pipefail
build_dir=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

touch "$work/before-install"
cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
written=$(find "$build_dir" -newer "$work/before-install" -name '*.desktop' | head -n 1)
if [ -n "$written" ]; then
  echo "installing wrote into the build tree: $written"
  exit 1
fi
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
g++ -std=c++20 "$source_dir/tests/install/consumer/main.cpp" -o "$work/pc-consumer" $(pkg-config --cflags --libs kestrel)
# The umbrella header by its own name too.
printf '#include <kestrel.h>\nint main() { return kestrel::ValueString("a") == "a" ? 0 : 1; }\n' |
  g++ -std=c++20 -x c++ - -fsyntax-only $(pkg-config --cflags kestrel)
"$work/pc-consumer" >/dev/null
echo "installed runtime works with find_package and pkg-config"

# velmora runs by name from bin/, its desktop entry names that program, and its window has
# velmora's 128 x 128 icon.
if [ -x "$work/prefix/bin/velmora" ]; then
  grep -qx "Exec=$work/prefix/bin/velmora" "$work/prefix/share/applications/velmora.desktop"
  grep -qx "StartupWMClass=Kestrel" "$work/prefix/share/applications/velmora.desktop"
  if [ -n "${DISPLAY:-}" ]; then
    (cd / && PATH="$work/prefix/bin:$PATH" TMPDIR="$work" exec velmora) >"$work/velmora.out" 2>&1 &
    velmora=$!
    # The window shows up before the start-up has read the icon: wait for both.
    icon=
    for _ in $(seq 1 200); do
      window=$(xdotool search --pid "$velmora" 2>/dev/null | head -n 1 || true)
      [ -n "$window" ] && icon=$(xprop -id "$window" -f _NET_WM_ICON 32x ' = $0, $1' _NET_WM_ICON 2>/dev/null || true)
      [ "$icon" = "_NET_WM_ICON(CARDINAL) = 0x80, 0x80" ] && break
      sleep 0.1
    done
    kill "$velmora"
    wait "$velmora" 2>/dev/null || true
    if [ "$icon" != "_NET_WM_ICON(CARDINAL) = 0x80, 0x80" ]; then
      echo "velmora from bin/: no window with its icon ($icon)"
      cat "$work/velmora.out"
      exit 1
    fi
  fi
  echo "velmora runs from bin/ with its icon and desktop entry"
fi
