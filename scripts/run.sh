#!/usr/bin/env bash
# Runs the viewer against the simulated board unit with its demo program.
#
#   bash scripts/run.sh
#
# Installs what the build needs (scripts/setup-debian.sh), configures and
# builds in build/, starts kmsimd --demo in a new temporary socket directory,
# records the installation in the settings store (tarvo2-register, into the
# per-user default store unless TARVO2_REGISTRY_DIR says otherwise; values it
# does not write stay as they were), and starts the viewer for board 0. The
# unit is stopped when the viewer ends.
#
# TARVO_BUILD_DIR chooses another build directory.
#
# The viewer needs an X display. Without one, run it on a virtual display:
#   xvfb-run -a bash scripts/run.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARVO_BUILD_DIR:-$root/build}
board=0

if [ -z "${DISPLAY:-}" ]; then
  echo "run.sh: no X display (DISPLAY is not set); the viewer needs one." >&2
  if command -v xvfb-run >/dev/null 2>&1; then
    echo "run.sh: to run it on a virtual display instead: xvfb-run -a bash scripts/run.sh" >&2
  fi
  exit 1
fi

bash "$root/scripts/setup-debian.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" \
  --target tarvo2 tarvo2-register tarvo_res_eng kmsimd kmboard kmanswer kmimglib
bin="$build/bin"

socket_dir=$(mktemp -d "${TMPDIR:-/tmp}/kmsim-run-XXXXXX")
log="$socket_dir/kmsimd.log"
daemon=
cleanup() {
  if [ -n "$daemon" ]; then
    kill "$daemon" 2>/dev/null || true
    wait "$daemon" 2>/dev/null || true
  fi
  rm -rf "$socket_dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export KMSIM_SOCKET_DIR="$socket_dir"
"$bin/kmsimd" --boards "$board" --demo >"$log" 2>&1 &
daemon=$!
# Wait until the unit answers (at most 5 s).
for _ in $(seq 50); do
  "$bin/kmboard" status >/dev/null 2>&1 && break
  if ! kill -0 "$daemon" 2>/dev/null; then
    echo "run.sh: kmsimd did not start:" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.1
done

"$bin/tarvo2-register" --program "$bin/tarvo2"

echo "== simulated unit running (demo program: a picture about once a second)"
echo "== board tool from another shell:"
echo "     export KMSIM_SOCKET_DIR=$socket_dir"
echo "     $bin/kmboard show picture.bmp"
echo "== starting the viewer for board $board; closing it stops the unit"
status=0
"$bin/tarvo2" "$board" 0 || status=$?
exit "$status"
