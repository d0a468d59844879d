#!/usr/bin/env bash
# Builds the Debian packages from the build folder into a scratch folder, checks what they hold
# and depend on, runs velmora from their unpacked files, and runs lintian and the desktop and
# AppStream validators on them.
set -euo pipefail
build_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for tool in cpack dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (tools/setup-deps.sh installs it)"; exit 0; }
done

cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
velmora=$(ls "$work"/out/velmora_*.deb)
dev=$(ls "$work"/out/libkestrel-dev_*.deb)

fail() { echo "$*"; exit 1; }
expect_files() {
  local deb=$1; shift
  local listing
  listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
  for file in "$@"; do grep -qx "\./usr/$file" <<<"$listing" || fail "$(basename "$deb") lacks /usr/$file"; done
}
expect_files "$velmora" bin/velmora lib/velmora/velmora lib/velmora/text.txt lib/velmora/text.en.txt \
  lib/velmora/text.de.txt lib/velmora/iso.bmp lib/velmora/icon.png share/applications/velmora.desktop \
  share/man/man1/velmora.1.gz share/metainfo/org.kestrel.velmora.metainfo.xml \
  share/doc/velmora/copyright share/doc/velmora/changelog.gz \
  share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/velmora.png
expect_files "$dev" include/kestrel/kestrel.h include/kestrel/core/scan_codes.h lib/libkestrel.a \
  lib/pkgconfig/kestrel.pc lib/cmake/kestrel/kestrelConfig.cmake lib/cmake/kestrel/kestrelGame.cmake \
  lib/kestrel/shoebox share/doc/libkestrel-dev/copyright
dpkg-deb -c "$dev" | awk '{print $6}' | grep -E '_c\.h$|/platform/' && fail "internal headers in $(basename "$dev")"

# One version for everything; velmora's dependencies come from the libraries it links.
version=$(dpkg-deb -f "$velmora" Version)
[ "$version" = "$(dpkg-deb -f "$dev" Version)" ] || fail "the packages' versions differ"
depends=$(dpkg-deb -f "$velmora" Depends)
for library in libsdl2-2.0-0 libpng16-16 libgstreamer1.0-0 liblzo2-2; do
  grep -q "$library" <<<"$depends" || fail "velmora does not depend on $library: $depends"
done
grep -q libsdl2-dev <<<"$(dpkg-deb -f "$dev" Depends)" || fail "libkestrel-dev does not depend on libsdl2-dev"

# velmora from the unpacked package.
root="$work/root"
dpkg-deb -x "$velmora" "$root"
[ "$("$root/usr/bin/velmora" --version)" = "velmora $version" ] || fail "velmora --version: $("$root/usr/bin/velmora" --version)"
"$root/usr/bin/velmora" --help | grep -q "^Usage: velmora" || fail "velmora --help says no usage"
if "$root/usr/bin/velmora" --frobnicate 2>/dev/null; then fail "velmora took an unknown option"; fi
if [ -n "${DISPLAY:-}" ]; then
  TMPDIR="$work" "$root/usr/bin/velmora" >"$work/velmora.out" 2>&1 &
  pid=$!
  window=$(timeout 60 xdotool search --sync --pid "$pid" | head -n 1 || true)
  [ -n "$window" ] || fail "velmora from the package showed no window: $(cat "$work/velmora.out")"
  class=$(xprop -id "$window" WM_CLASS)
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  [ "$class" = 'WM_CLASS(STRING) = "velmora", "velmora"' ] || fail "velmora's window class: $class"
fi

desktop-file-validate "$root/usr/share/applications/velmora.desktop"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/org.kestrel.velmora.metainfo.xml" >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log"; fail "appstreamcli refuses the metadata"; }
# Errors fail; the warnings lintian still gives are shown, and explained in the README.
lintian --fail-on error "$velmora" "$dev"
echo "packages $version: velmora and libkestrel-dev hold what they should, velmora runs, checks pass"
