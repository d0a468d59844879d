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

# The README's walk-through game, built by its own command line. Started without its data
# files, it names them in the error log; Escape ends it and writes its saved setting.
mkdir "$work/ball"
sed -n '/^## Writing a game/,/^## /p' "$source_dir/README.md" | sed -n '/^```cpp$/,/^```$/p' | sed '1d;$d' >"$work/ball/ball.cpp"
(cd "$work/ball" && g++ -std=c++20 ball.cpp -o ball $(pkg-config --cflags --libs kestrel))
if [ -n "${DISPLAY:-}" ]; then
  TMPDIR="$work/ball" "$work/ball/ball" >"$work/ball/out.txt" 2>&1 &
  ball=$!
  for _ in $(seq 1 200); do grep -q "Init OK" "$work/ball/out.txt" && break; sleep 0.1; done
  window=$(timeout 60 xdotool search --sync --pid "$ball" | head -n 1 || true)
  xdotool windowfocus --sync "$window" keydown Escape sleep 0.2 keyup Escape
  for _ in $(seq 1 100); do kill -0 "$ball" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$ball" 2>/dev/null; then kill "$ball"; echo "the README's game did not end on Escape"; exit 1; fi
  for line in "File not found: ball.bmp (looked in $work/ball/)" "File not found: blip.wav (looked in $work/ball/)"; do
    grep -qF "$line" "$work/ball/ErrorLog.txt" || { echo "no '$line' in the error log"; cat "$work/ball/ErrorLog.txt"; exit 1; }
  done
  grep -q '^x=0' "$work/ball/ball.ini" || { echo "the README's game saved no setting"; exit 1; }
  echo "the README's game builds, names its missing files and saves its setting"
fi

# A game shipped with kestrel_add_game: its data beside it or packed into it, and a tarball
# made by CPack that holds the program, its data, the link, the desktop entry and the icon.
icon=$(find "$build_dir/app" -name velmora.png | head -n 1)
for pack in OFF ON; do
  game="$work/shipped-$pack"
  cmake -S "$source_dir/tests/install/shipped" -B "$game" -DCMAKE_PREFIX_PATH="$work/prefix" \
    -DSHIPPED_PACK=$pack -DSHIPPED_ICON="$icon" >/dev/null
  cmake --build "$game" >/dev/null
  if [ "$pack" = ON ] && [ -e "$game/note.txt" ]; then echo "packed data also lies beside the program"; exit 1; fi
  if [ -n "${DISPLAY:-}" ]; then
    out=$(cd / && TMPDIR="$game" "$game/shipped" 2>&1)
    case "$out" in *"note: shipped note"*) ;; *) echo "shipped game (PACK $pack) said: $out"; exit 1 ;; esac
  fi
  (cd "$game" && cpack -G TGZ >/dev/null)
  listing=$(tar -tzf "$game"/shipped-*.tar.gz)
  for file in bin/shipped lib/shipped/shipped lib/shipped/icon.png share/applications/shipped.desktop \
              share/icons/hicolor/128x128/apps/shipped.png; do
    grep -q "/$file\$" <<<"$listing" || { echo "the shipped game's tarball lacks $file"; echo "$listing"; exit 1; }
  done
  if [ "$pack" = OFF ]; then grep -q "/lib/shipped/note.txt$" <<<"$listing" || { echo "no data in the tarball"; exit 1; }; fi
  tar -xzf "$game"/shipped-*.tar.gz -C "$game" --wildcards '*/shipped.desktop'
  grep -qx "StartupWMClass=shipped" "$game"/shipped-*/share/applications/shipped.desktop
done
echo "a game made with kestrel_add_game runs and ships with its data, desktop entry and icon"

# velmora runs by name from bin/, its desktop entry names that program, and its window has
# velmora's 128 x 128 icon.
if [ -x "$work/prefix/bin/velmora" ]; then
  grep -qx "Exec=$work/prefix/bin/velmora" "$work/prefix/share/applications/velmora.desktop"
  grep -qx "StartupWMClass=velmora" "$work/prefix/share/applications/velmora.desktop"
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
