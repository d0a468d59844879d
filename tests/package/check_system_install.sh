#!/usr/bin/env bash
# On a machine used once (CI, as root): installs the Debian packages with dpkg, runs velmora by
# name, builds and runs a game with kestrel_add_game against the installed libkestrel-dev, then
# removes the packages and checks that nothing of them is left.
set -euo pipefail
build_dir=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "SKIP: installing packages needs root"; exit 0; }
if dpkg -s velmora >/dev/null 2>&1 || dpkg -s libkestrel-dev >/dev/null 2>&1; then
  echo "SKIP: velmora or libkestrel-dev is already installed here; not touching it"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

export SDL_AUDIODRIVER=dummy
cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
dpkg -i "$work"/out/velmora_*.deb "$work"/out/libkestrel-dev_*.deb >/dev/null
files=$(dpkg -L velmora libkestrel-dev)

[ "$(command -v velmora)" = /usr/bin/velmora ] || fail "velmora is not on the PATH"
velmora --version
test -f /usr/share/applications/velmora.desktop || fail "no desktop entry where the desktop looks"
grep -qx "Exec=/usr/bin/velmora" /usr/share/applications/velmora.desktop || fail "the desktop entry runs something else"
test -f /usr/share/icons/hicolor/48x48/apps/velmora.png || fail "no icon in the hicolor theme"

"$source_dir/tools/with-xvfb.sh" -s 640x480 bash -c '
  set -e
  (cd / && TMPDIR='"$work"' velmora) >'"$work"'/velmora.out 2>&1 &
  pid=$!
  window=$(timeout 60 xdotool search --sync --pid $pid | head -n 1)
  xdotool windowfocus --sync "$window" keydown Escape sleep 0.2 keyup Escape
  wait $pid
  cmake -S '"$source_dir"'/tests/install/shipped -B '"$work"'/game \
    -DSHIPPED_ICON=/usr/share/icons/hicolor/48x48/apps/velmora.png >/dev/null
  cmake --build '"$work"'/game >/dev/null
  (cd / && TMPDIR='"$work"' '"$work"'/game/shipped) | grep -q "note: shipped note"
' || { cat "$work/velmora.out"; fail "velmora or the game built against the installed package did not run"; }

dpkg --purge velmora libkestrel-dev >/dev/null
left=$(while read -r path; do [ -e "$path" ] && [ ! -d "$path" ] && echo "$path"; done <<<"$files" || true)
[ -z "$left" ] || fail "left after removal: $left"
for dir in /usr/lib/velmora /usr/include/kestrel /usr/lib/cmake/kestrel /usr/share/doc/velmora; do
  [ ! -e "$dir" ] || fail "left after removal: $dir"
done
echo "packages installed, used and removed without a trace"
