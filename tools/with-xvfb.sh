#!/usr/bin/env bash
# Runs a command on a private virtual X display that lives exactly as long as the command.
#   tools/with-xvfb.sh [-s WIDTHxHEIGHT] command [args...]
#
# Unlike xvfb-run, the server is started with -noreset: without it the server resets whenever
# its last client disconnects, and a client connecting in that moment loses its connection
# (a test program dying of SIGPIPE at start-up). The display number comes from the server
# itself (-displayfd), so parallel runs never race for one; the server is stopped by its
# process id.
set -euo pipefail
size=1280x1024
if [ "${1:-}" = "-s" ]; then
  size=$2
  shift 2
fi
[ $# -gt 0 ] || { echo "usage: $0 [-s WIDTHxHEIGHT] command [args...]" >&2; exit 2; }

ready=$(mktemp)
trap 'rm -f "$ready"; [ -n "${server:-}" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null; true' EXIT
Xvfb -displayfd 3 -screen 0 "${size}x24" -noreset -nolisten tcp 3>"$ready" 2>/dev/null &
server=$!
for _ in $(seq 1 100); do
  [ -s "$ready" ] && break
  kill -0 "$server" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$ready" ] || { echo "Xvfb did not report a display" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$ready")"
unset XAUTHORITY
set +e
"$@"
status=$?
exit $status
