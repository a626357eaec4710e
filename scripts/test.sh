#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the debug build, then the
# sanitizer build. Starts a private X server for the end-to-end tests when needed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
# Always a private display: the end-to-end tests must not depend on, or disturb,
# whatever desktop the developer has.
for n in $(seq 91 120); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
        Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
        xvfb_pid=$!
        for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
        export DISPLAY=":$n"
        break
    fi
done
[ -n "$xvfb_pid" ] || { echo "no free display for Xvfb" >&2; exit 1; }
export ZOLT_TEST_DISPLAY="$DISPLAY"

for preset in debug asan; do
    echo "=== $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset" -j2
done
