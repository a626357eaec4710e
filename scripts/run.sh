#!/usr/bin/env bash
# Installs what is missing, builds Zolt (release) and starts it from build/release/app.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --run-only
cmake --preset release -DZOLT_BUILD_TESTS=OFF -DZOLT_BUILD_BENCH=OFF >/dev/null
cmake --build --preset release --target zolt
exec build/release/app/zolt
