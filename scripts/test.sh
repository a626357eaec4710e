#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the debug build, the
# sanitizer build, clang-tidy, valgrind over the core tests, and a bounded run of
# each fuzz target. The end-to-end tests start the servers they need (X, a
# window manager, a compositor, a bus) each for itself, so ctest runs them side
# by side; nothing depends on, or disturbs, whatever desktop the developer has.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

# Each stage says how long it took, so that a slow one shows where it is.
stage_name=""
stage_start=$SECONDS
stage_end() {
    [ -z "$stage_name" ] || echo "=== $stage_name took $((SECONDS - stage_start)) s"
}
stage() {
    stage_end
    stage_name=$1
    stage_start=$SECONDS
    echo "=== $stage_name"
}

# Most end-to-end tests wait on windows and timers rather than compute, so
# ctest runs four tests a core; the slowest start first (their COST).
jobs=$((4 * $(nproc)))
for preset in debug asan; do
    stage "$preset build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    stage "$preset tests"
    ctest --preset "$preset" -j"$jobs"
done

stage "clang-tidy (platform/, launchlist/, ui/, app/) and valgrind (core tests)"
# valgrind runs the program's threads one at a time, on one core: beside
# clang-tidy it takes what the two clang-tidy runs leave, and its report
# follows theirs. The crash test, the largest inputs and the table of write
# faults (hundreds of forked writes) run under the sanitizers above; under
# valgrind they would take minutes. The test of a
# start the kernel refuses (ENOEXEC) runs there too: valgrind runs
# posix_spawn's child as a plain fork, so the child's failed exec never
# reaches the parent under it. So does the test of the program's own file:
# under valgrind the process's file is the tool's, and only a readlink of the
# name /proc/self/exe is told otherwise, where the walk reads the link it
# opened.
(
    start=$SECONDS
    status=0
    valgrind --quiet --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite \
        --suppressions=tests/valgrind.supp \
        build/debug/tests/zolt_core_tests --gtest_brief=1 --gtest_filter='-CrashConsistencyTest.*:Table/WriteFaultTableTest.*:*hundredThousandEntries*:*tenMegabyteLine*:*HugeCount*:PlannedLauncherShellTest.AnExecutableWithoutInterpreterLineIsNotGivenToAShell:ProgramPathTest.ThisProcessIsTheRunningFile' ||
        status=$?
    echo "=== valgrind took $((SECONDS - start)) s"
    exit "$status"
) >build/valgrind.log 2>&1 &
valgrind_pid=$!
# One file per run, two at a time: a run costs seconds, mostly in the headers.
tidy_status=0
find platform launchlist ui app -name '*.cpp' -print0 | sort -z |
    xargs -0 -P2 -n1 clang-tidy -p build/debug --quiet || tidy_status=$?
valgrind_status=0
wait "$valgrind_pid" || valgrind_status=$?
echo "=== valgrind (core tests)"
cat build/valgrind.log
[ "$tidy_status" -eq 0 ] || { echo "clang-tidy failed (exit $tidy_status)" >&2; exit 1; }
[ "$valgrind_status" -eq 0 ] || { echo "valgrind failed (exit $valgrind_status)" >&2; exit 1; }

stage "fuzzing"
bash scripts/fuzz.sh "${ZOLT_FUZZ_SECONDS:-60}"
stage_end
