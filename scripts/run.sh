#!/usr/bin/env bash
# Installs what is missing, builds Zolt (release) and starts it from
# build/release/app.
#
# Without a display (neither DISPLAY nor WAYLAND_DISPLAY set: a text console,
# ssh without X forwarding, a fresh server) it shows Zolt working instead: it
# runs Zolt on a private virtual display with a window manager, beside a list
# of do-nothing programs it writes (scripts/screenshots.sh), saves pictures of
# the main window and the properties dialog, and prints their paths.
#
# ZOLT_BINARY names a zolt already built (its window module beside it): then
# nothing is installed or built.
set -euo pipefail
cd "$(dirname "$0")/.."

headless=false
[ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && headless=true

zolt=${ZOLT_BINARY:-}
if [ -z "$zolt" ]; then
    if $headless; then
        bash scripts/deps.sh --run-headless
    else
        bash scripts/deps.sh --run-only
    fi
    cmake --preset release -DZOLT_BUILD_TESTS=OFF -DZOLT_BUILD_BENCH=OFF >/dev/null
    cmake --build --preset release --target zolt
    zolt=build/release/app/zolt
fi

if ! $headless; then
    # Zolt prints nothing, but the program it starts inherits its output: keep a
    # command-line program that writes without end (a first run may draw one)
    # from flooding the terminal.
    exec "$zolt" >/dev/null
fi

out=$(realpath -m "$(dirname "$zolt")/../screenshots")
echo "No display (DISPLAY and WAYLAND_DISPLAY are not set): running Zolt on a private virtual display instead."
bash scripts/screenshots.sh "$zolt" "$out" >/dev/null
echo "Zolt's window:         $out/main-window.png"
echo "The properties dialog: $out/dialog.png"
