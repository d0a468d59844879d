#!/usr/bin/env bash
# The include rules of the runtime, checked on a source tree (default: this repository).
#
# Folders stand on floors; a file may include its own folder and folders on lower floors only,
# so no folder includes one above it and no two folders include each other:
#   0 platform   1 base   2 values   3 data, render, codecs
#   4 gfx2d, files, media, pathfinding, system, network, scene   5 core   6 the umbrella header kestrel.h
#   7 app (velmora)
# Only runtime/platform/ may include SDL, GStreamer, GLib, X11, GLX, POSIX or CPU-feature
# headers. The libraries' headers stay in the folders made for them: OpenGL in render and the
# families that draw (gfx2d, media, scene), libpng and zlib in the image codecs, LZO in data, ENet
# in network, the Open Asset Import Library and tinyobjloader in scene.
# Installed headers (every runtime header but the platform layer and the *_c.h internals) may
# include installed headers only.
# No file registers anything by a static initialiser (a namespace-scope variable set by a call,
# such as `const bool hooked = (AddHook(f), true);`): start-up and the ending call each family
# in an order written out in the core.
#   tests/floors/check_floors.sh [source root]
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root" || exit 2

declare -A floor=(
  [platform]=0 [base]=1 [values]=2 [data]=3 [render]=3 [codecs]=3
  [gfx2d]=4 [files]=4 [media]=4 [pathfinding]=4 [system]=4 [network]=4 [scene]=4 [core]=5 [kestrel.h]=6 [app]=7)
system_headers='SDL|gst/|glib|gio/|X11/|GL/glx|unistd\.h|fcntl\.h|sys/|dlfcn\.h|pthread\.h|dirent\.h|poll\.h|termios\.h|netinet/|arpa/|netdb\.h|spawn\.h|pwd\.h|grp\.h|glob\.h|fnmatch\.h|semaphore\.h|sched\.h|libgen\.h|wordexp\.h|syslog\.h|[a-z]*intrin\.h|cpuid\.h'
# Library headers and the folders that may include them (besides platform).
declare -A library_folders=(
  ['GL/']='render gfx2d media scene' ['png']='codecs' ['zlib']='codecs' ['lzo/']='data' ['enet/']='network'
  ['assimp/']='scene' ['tiny_obj_loader']='scene')
static_registration='^(\[\[maybe_unused\]\][[:space:]]+)?(static[[:space:]]+)?(const[[:space:]]+)?[A-Za-z_][A-Za-z0-9_:<>*,]*[[:space:]]+[A-Za-z_][A-Za-z0-9_]*[[:space:]]*=([[:space:]]*\[|[^=;][^;]*\()'
faults=0

fault() {
  echo "$1"
  faults=$((faults + 1))
}

# The folder a file belongs to: its first folder below runtime/, or app.
folder_of() {
  case "$1" in
    runtime/kestrel.h) echo kestrel.h ;;
    runtime/*/*) local rest=${1#runtime/}; echo "${rest%%/*}" ;;
    app/*) echo app ;;
  esac
}

is_installed_header() {
  case "$1" in
    *_c.h | runtime/platform/*) return 1 ;;
    runtime/*.h) return 0 ;;
  esac
  return 1
}

while IFS= read -r file; do
  own=$(folder_of "$file")
  own_floor=${floor[$own]:-}
  if [ -z "$own_floor" ]; then
    fault "$file: folder '$own' has no floor (add it to tests/floors/check_floors.sh)"
    continue
  fi
  line_number=0
  while IFS= read -r line; do
    line_number=$((line_number + 1))
    if [[ $line =~ $static_registration ]] && ! [[ $line =~ ^(using|typedef|constexpr)[[:space:]] ]]; then
      fault "$file:$line_number: a namespace-scope variable set by a call (a static initialiser)"
      continue
    fi
    [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\"\<])([^\"\>]+) ]] || continue
    kind=${BASH_REMATCH[1]} target=${BASH_REMATCH[2]}
    where="$file:$line_number"
    if [ "$kind" = "<" ]; then
      if [ "$own" != platform ] && [[ $target =~ ^($system_headers) ]]; then
        fault "$where: <$target> is a platform header; only runtime/platform/ may include it"
      fi
      for library in "${!library_folders[@]}"; do
        [[ $target == "$library"* ]] || continue
        [ "$own" = platform ] || [[ " ${library_folders[$library]} " == *" $own "* ]] ||
          fault "$where: <$target> belongs to ${library_folders[$library]}, not $own"
      done
      continue
    fi
    case "$target" in
      */*) to=${target%%/*} ;;
      kestrel.h) to=kestrel.h ;;
      *) to=$own ;;  # beside the including file
    esac
    to_floor=${floor[$to]:-}
    if [ -z "$to_floor" ]; then
      [ -f "runtime/$target" ] && fault "$where: \"$target\" is in folder '$to', which has no floor"
      continue
    fi
    if [ "$to" != "$own" ] && [ "$to_floor" -ge "$own_floor" ]; then
      fault "$where: $own (floor $own_floor) includes \"$target\" from $to (floor $to_floor)"
    fi
    case "$target" in
      */*) resolved=runtime/$target ;;
      *) resolved=$(dirname "$file")/$target ;;
    esac
    if is_installed_header "$file" && ! is_installed_header "$resolved"; then
      fault "$where: installed header includes \"$target\", which is not installed"
    fi
  done <"$file"
done < <(find runtime app -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) 2>/dev/null | sort)

if [ "$faults" -gt 0 ]; then
  echo "$faults include rule faults"
  exit 1
fi
echo "include floors hold"
