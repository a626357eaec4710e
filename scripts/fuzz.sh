#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a bounded time (seconds, default
# 60) from its seed corpus, two at a time. New inputs go to build/fuzz/corpus/,
# never back into the checked-in seeds.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

# Runs one target ("Target:corpus") to its end; its output goes to its log.
run() {
    local target="${1%%:*}" seeds="tests/fuzz/corpus/${1#*:}" work="build/fuzz/corpus/${1#*:}"
    mkdir -p "$work"
    "build/fuzz/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=65536 -print_final_stats=1 -artifact_prefix="build/fuzz/$target-" \
        "$work" "$seeds" >"build/fuzz/$target.log" 2>&1
}

# A fuzzer keeps one core busy: a pair fills the two cores the test command is
# sized for, and each still runs its whole time. The pair runs to its end
# before its results are read, so a failure names every target that failed.
pairs=("ProfileReadFuzz:profile CountFuzz:count" "NamesFuzz:names WriteReadFuzz:writeread"
    "ElfFuzz:elf DesktopEntryFuzz:desktop")
failed=()
for pair in "${pairs[@]}"; do
    read -r first second <<<"$pair"
    echo "=== ${first%%:*} and ${second%%:*} (${seconds}s)"
    run "$first" &
    first_pid=$!
    run "$second" &
    second_pid=$!
    for job in "$first:$first_pid" "$second:$second_pid"; do
        target=${job%%:*}
        rc=0
        wait "${job##*:}" || rc=$?
        echo "--- $target"
        grep -E 'stat::number_of_executed_units|stat::peak_rss' "build/fuzz/$target.log" || true
        if [ "$rc" -ne 0 ]; then
            tail -n 40 "build/fuzz/$target.log" >&2
            echo "$target failed (exit $rc); the input is in build/fuzz/$target-*" >&2
            failed+=("$target")
        fi
    done
    [ ${#failed[@]} -eq 0 ] || exit 1
done
