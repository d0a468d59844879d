#!/usr/bin/env bash
# The include rule check must catch each kind of fault in a small tree built to break them,
# and nothing else there (the platform backend's system headers, the network family's ENet
# header and the scene's GL and importer headers are allowed; the platform's include of base is a fault: platform is the lowest floor;
# a type alias is no registration).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(bash "$here/check_floors.sh" "$here/fixture")
status=$?
expected=(
  'runtime/values/upward.cpp:2: values (floor 2) includes "core/program.h" from core (floor 5)'
  'runtime/gfx2d/system_and_sideways.cpp:2: <SDL2/SDL.h> is a platform header'
  'runtime/gfx2d/system_and_sideways.cpp:3: <sys/stat.h> is a platform header'
  'runtime/gfx2d/system_and_sideways.cpp:4: gfx2d (floor 4) includes "files/beside.h" from files (floor 4)'
  'runtime/files/public.h:1: installed header includes "files/files_c.h", which is not installed'
  'runtime/platform/sdl/backend.cpp:3: platform (floor 0) includes "base/log.h" from base (floor 1)'
  'runtime/files/registered.cpp:1: <GL/gl.h> belongs to render gfx2d media scene, not files'
  'runtime/files/registered.cpp:2: a namespace-scope variable set by a call (a static initialiser)'
  'runtime/files/registered.cpp:3: a namespace-scope variable set by a call (a static initialiser)'
  'runtime/media/networked.cpp:1: <enet/enet.h> belongs to network, not media'
  'runtime/media/imported.cpp:1: <assimp/Importer.hpp> belongs to scene, not media'
  '11 include rule faults'
)
fail=0
[ "$status" -eq 1 ] || { echo "expected exit status 1, got $status"; fail=1; }
for line in "${expected[@]}"; do
  grep -qF "$line" <<<"$out" || { echo "missing: $line"; fail=1; }
done
[ "$(wc -l <<<"$out")" -eq "${#expected[@]}" ] || { echo "unexpected output:"; echo "$out"; fail=1; }
exit $fail
