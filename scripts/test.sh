#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs every test.
# TARVO_SANITIZE=1 builds with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup-debian.sh"
san=${TARVO_SANITIZE:-0}
build="$root/build"
[ "$san" = 1 ] && build="$root/build-san"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARVO_SANITIZE=$([ "$san" = 1 ] && echo ON || echo OFF) >/dev/null
cmake --build "$build" -j "$(nproc)"
cd "$build"
export QT_QPA_PLATFORM=offscreen
# Leak checking stays on; the suppressions cover libraries outside the project.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp}
ctest --output-on-failure -j "$(nproc)"
