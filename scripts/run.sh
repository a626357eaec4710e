#!/usr/bin/env bash
# Installs what is missing, builds Zolt (release) and starts it from build/release/app.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --run-only
cmake --preset release -DZOLT_BUILD_TESTS=OFF -DZOLT_BUILD_BENCH=OFF >/dev/null
cmake --build --preset release --target zolt
# Zolt prints nothing, but the program it starts inherits its output: keep a
# command-line program that writes without end (a first run may draw one) from
# flooding the terminal.
exec build/release/app/zolt >/dev/null
