#!/usr/bin/env bash
# Screenshots of the examples for the README's gallery. Each example runs from a copy of its
# folder (so the build's data files stay as made) on a virtual display of its window's size,
# is played a moment as a person would, and its window is saved as OUTPUT/<example>.png.
#   tools/example_screenshots.sh BUILD_FOLDER OUTPUT_FOLDER
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 BUILD_FOLDER OUTPUT_FOLDER" >&2; exit 2; }
build=$(cd "$1" && pwd)
mkdir -p "$2"
output=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

# What the player does before the shot, given the window id.
play() {
  local example=$1 window=$2
  local focus="xdotool windowfocus --sync $window"
  case $example in
    sprites) $focus keydown Right; sleep 1.3; xdotool keyup Right ;;
    data-archive) $focus keydown Down; sleep 0.6; xdotool keyup Down ;;
    text-and-files)
      for key in space space space Return; do $focus keydown $key; sleep 0.15; xdotool keyup $key; done
      sleep 0.5
      for key in a d a; do $focus keydown $key; sleep 0.15; xdotool keyup $key; done ;;
    paths) $focus mousemove --window "$window" 592 400 click 1; sleep 1.5 ;;
    sound) $focus mousemove --window "$window" 160 300 click 1; sleep 0.1 ;;
    *) ;;
  esac
}

shoot() {
  local example=$1 copy
  copy=$(mktemp -d)
  find "$build/examples/$example" -maxdepth 1 -type f ! -name Makefile ! -name '*.cmake' \
    -exec cp {} "$copy/" \;
  "$here/with-xvfb.sh" -s 640x480 bash -c "
    TMPDIR='$copy' SDL_AUDIODRIVER=dummy '$copy/$example' >/dev/null 2>&1 & pid=\$!
    window=
    for _ in \$(seq 1 100); do
      window=\$(xdotool search --pid \$pid 2>/dev/null | head -n 1) && [ -n \"\$window\" ] && break
      sleep 0.1
    done
    sleep 2
    $(declare -f play); play $example \$window
    '$build/tools/screenshot/x_screenshot' '$output/$example.png' \$window
    kill \$pid; wait \$pid 2>/dev/null; true"
  rm -rf "$copy"
  echo "Saved $output/$example.png"
}

for example in sprites text-and-files surfaces paths sound data-archive; do
  shoot "$example"
done
