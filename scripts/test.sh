#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the debug build, the
# sanitizer build, clang-tidy, valgrind over the core tests, and a bounded run of
# each fuzz target. Starts a private X server for the end-to-end tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
# Always a private display: the end-to-end tests must not depend on, or disturb,
# whatever desktop the developer has. -noreset: by default the server resets
# when its last client leaves, and refuses whoever connects during the reset.
for n in $(seq 91 120); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
        Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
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

echo "=== clang-tidy (platform/, launchlist/)"
clang-tidy -p build/debug --quiet platform/*.cpp launchlist/*.cpp

echo "=== valgrind (core tests)"
# The crash test and the largest inputs run under the sanitizers above; under
# valgrind they would take minutes.
valgrind --quiet --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite \
    --suppressions=tests/valgrind.supp \
    build/debug/tests/zolt_core_tests --gtest_brief=1 --gtest_filter='-CrashConsistencyTest.*:*hundredThousandEntries*:*tenMegabyteLine*:*HugeCount*'

echo "=== fuzzing"
bash scripts/fuzz.sh "${ZOLT_FUZZ_SECONDS:-60}"
