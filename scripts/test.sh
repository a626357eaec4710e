#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the debug build, the
# sanitizer build, clang-tidy, valgrind over the core tests, and a bounded run of
# each fuzz target. Starts a private X server with openbox on it for the
# end-to-end tests, and stops both at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

# Always a private display with a window manager: the end-to-end tests must not
# depend on, or disturb, whatever desktop the developer has. The tests that need
# a bare server start their own.
fail() {
    echo "$*" >&2
    exit 1
}
# shellcheck source=../tests/e2e/desktop.sh
source tests/e2e/desktop.sh
display_dir=$(mktemp -d)
cleanup() {
    desktop_cleanup
    rm -rf "$display_dir"
}
trap cleanup EXIT
desktop_start_x "$display_dir"
desktop_start_openbox
export ZOLT_TEST_DISPLAY="$DISPLAY"

for preset in debug asan; do
    echo "=== $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset" -j2
done

echo "=== clang-tidy (platform/, launchlist/, ui/, app/)"
# One file per run, two at a time: a run costs seconds, mostly in the headers.
find platform launchlist ui app -name '*.cpp' -print0 | sort -z |
    xargs -0 -P2 -n1 clang-tidy -p build/debug --quiet

echo "=== valgrind (core tests)"
# The crash test and the largest inputs run under the sanitizers above; under
# valgrind they would take minutes. The test of a start the kernel refuses
# (ENOEXEC) runs there too: valgrind runs posix_spawn's child as a plain fork,
# so the child's failed exec never reaches the parent under it.
valgrind --quiet --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite \
    --suppressions=tests/valgrind.supp \
    build/debug/tests/zolt_core_tests --gtest_brief=1 --gtest_filter='-CrashConsistencyTest.*:*hundredThousandEntries*:*tenMegabyteLine*:*HugeCount*:PlannedLauncherShellTest.AnExecutableWithoutInterpreterLineIsNotGivenToAShell'

echo "=== fuzzing"
bash scripts/fuzz.sh "${ZOLT_FUZZ_SECONDS:-60}"
