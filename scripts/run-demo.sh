#!/usr/bin/env bash
# Starts the simulated board unit with its demo program and shows task
# signals being raised and answered.
#
#   bash scripts/run-demo.sh          show a few signals, then stop the unit
#   bash scripts/run-demo.sh --keep   leave the unit running until Ctrl-C
#
# KMSIM_SOCKET_DIR chooses the socket directory (default: a new temporary
# one); KMSIM_BOARDS the attached boards (default 0); TARVO_BUILD_DIR the
# build directory (default build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARVO_BUILD_DIR:-$root/build}
keep=0
[ "${1:-}" = "--keep" ] && keep=1

if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
  cmake -S "$root" -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build" --target kmsimd kmboard kmanswer kmimglib >/dev/null
bin="$build/bin"

made_dir=
if [ -z "${KMSIM_SOCKET_DIR:-}" ]; then
  KMSIM_SOCKET_DIR=$(mktemp -d "${TMPDIR:-/tmp}/kmsim-demo-XXXXXX")
  made_dir=$KMSIM_SOCKET_DIR
fi
export KMSIM_SOCKET_DIR
log="$KMSIM_SOCKET_DIR/kmsimd.log"

"$bin/kmsimd" --boards "${KMSIM_BOARDS:-0}" --demo >"$log" 2>&1 &
daemon=$!
answerer=
cleanup() {
  [ -n "$answerer" ] && kill "$answerer" 2>/dev/null || true
  kill "$daemon" 2>/dev/null || true
  wait "$daemon" 2>/dev/null || true
  [ -n "$made_dir" ] && rm -rf "$made_dir"
}
trap cleanup EXIT

# Wait until the unit answers (at most 5 s).
for _ in $(seq 50); do
  "$bin/kmboard" status >/dev/null 2>&1 && break
  kill -0 "$daemon" 2>/dev/null || { cat "$log"; exit 1; }
  sleep 0.1
done

echo "== unit running; from another shell: export KMSIM_SOCKET_DIR=$KMSIM_SOCKET_DIR"
"$bin/kmboard" status
"$bin/kmboard" images

echo "== answering the demo's signals as the viewer would (kmanswer)"
"$bin/kmanswer" --count 4 --code 0x10 &
answerer=$!
echo "== a signal raised by hand with kmboard"
"$bin/kmboard" --timeout 10 signal 2 0 || true
wait "$answerer" || true
answerer=

echo "== the demo program's log"
cat "$log"

if [ "$keep" = 1 ]; then
  echo "== unit left running; Ctrl-C stops it"
  wait "$daemon"
fi
