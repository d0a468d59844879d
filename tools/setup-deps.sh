#!/usr/bin/env bash
# Installs the Debian packages needed to build, run and test Kestrel and velmora.
# Packages already present are skipped; nothing is done when all are there.
set -euo pipefail

packages=(
  g++ make cmake pkg-config
  libsdl2-dev libgl-dev libpng-dev zlib1g-dev liblzo2-dev libenet-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  xvfb xauth libgl1-mesa-dri x11-utils x11-xkb-utils
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-tools
  gstreamer1.0-x  # ximagesink, the reference player of bench/video
  xdotool zenity faketime libgtest-dev libbenchmark-dev
  python3 dbus-daemon  # the download tests' servers; a private session bus for the file-dialog tests
  clang libclang-rt-14-dev
  libsdl2-mixer-dev  # SDL_mixer, the reference of the sound benchmark
  love  # LÖVE, a reference of the sprite benchmark
  khronos-api  # gl.xml, read by tools/gl_functions to make and check the GL function table
  libassimp-dev libtinyobjloader-dev  # the 3D scene's glTF and OBJ readers
  dpkg-dev lintian desktop-file-utils appstream  # make package and its checks
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
