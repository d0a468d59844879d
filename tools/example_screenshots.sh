#!/usr/bin/env bash
# Screenshots of the examples for the README's gallery. Each example runs from a copy of its
# folder (so the build's data files stay as made) on a virtual display of its window's size
# (the network example's twice as wide, for its guest beside it), is played a moment as a person
# would, and its window is saved as OUTPUT/<example>.png.
#   tools/example_screenshots.sh BUILD_FOLDER OUTPUT_FOLDER
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 BUILD_FOLDER OUTPUT_FOLDER" >&2; exit 2; }
build=$(cd "$1" && pwd)
mkdir -p "$2"
output=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

# The guest of the network example: a second copy of the program beside the window of the shot,
# joining it by address and walking into the coin. Its process id is left in `peer`.
join_as_guest() {
  local program=$1 host=$2 guest=
  TMPDIR=$(dirname "$program") SDL_AUDIODRIVER=dummy "$program" >/dev/null 2>&1 & peer=$!
  for _ in $(seq 1 100); do
    guest=$(xdotool search --all --pid $peer --classname Kestrel 2>/dev/null | head -n 1) && [ -n "$guest" ] && break
    sleep 0.1
  done
  sleep 2
  xdotool windowmove --sync $host 0 0 windowmove --sync $guest 640 0
  xdotool windowfocus --sync $host key h
  xdotool windowfocus --sync $guest key j; sleep 0.3
  for key in 1 2 7 period 0 period 0 period 1 Return; do xdotool key $key; sleep 0.15; done
  sleep 1
  xdotool keydown Left; sleep 1.4; xdotool keyup Left
  xdotool windowfocus --sync $host keydown Down; sleep 0.5; xdotool keyup Down
  sleep 0.3
}

# What the player does before the shot, given the window id and the program.
play() {
  local example=$1 window=$2 program=$3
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
    scene) $focus mousemove --window "$window" 320 260 click 1; sleep 0.5 ;;
    network) join_as_guest "$program" "$window" ;;
    *) ;;
  esac
}

shoot() {
  local example=$1 copy size=640x480
  if [ "$example" = network ]; then size=1280x480; fi
  copy=$(mktemp -d)
  find "$build/examples/$example" -maxdepth 1 -type f ! -name Makefile ! -name '*.cmake' \
    -exec cp {} "$copy/" \;
  "$here/with-xvfb.sh" -s $size bash -c "
    TMPDIR='$copy' SDL_AUDIODRIVER=dummy '$copy/$example' >/dev/null 2>&1 & pid=\$!
    window=
    for _ in \$(seq 1 100); do
      window=\$(xdotool search --pid \$pid 2>/dev/null | head -n 1) && [ -n \"\$window\" ] && break
      sleep 0.1
    done
    sleep 2
    $(declare -f join_as_guest play); peer=; play $example \$window '$copy/$example'
    '$build/tools/screenshot/x_screenshot' '$output/$example.png' \$window
    kill \$pid \$peer; wait \$pid \$peer 2>/dev/null; true"
  rm -rf "$copy"
  echo "Saved $output/$example.png"
}

for example in sprites text-and-files surfaces paths sound data-archive network scene; do
  shoot "$example"
done
