#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a bounded time (seconds, default
# 60) from its seed corpus. New inputs go to build/fuzz/corpus/, never back into
# the checked-in seeds.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
for pair in ProfileReadFuzz:profile CountFuzz:count NamesFuzz:names WriteReadFuzz:writeread \
    ElfFuzz:elf DesktopEntryFuzz:desktop; do
    target="${pair%%:*}"
    seeds="tests/fuzz/corpus/${pair#*:}"
    work="build/fuzz/corpus/${pair#*:}"
    log="build/fuzz/$target.log"
    mkdir -p "$work"
    echo "=== $target (${seconds}s)"
    rc=0
    "build/fuzz/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=65536 -print_final_stats=1 -artifact_prefix="build/fuzz/$target-" \
        "$work" "$seeds" >"$log" 2>&1 || rc=$?
    grep -E 'stat::number_of_executed_units|stat::peak_rss' "$log" || true
    if [ "$rc" -ne 0 ]; then
        tail -n 40 "$log" >&2
        echo "$target failed (exit $rc); the input is in build/fuzz/$target-*" >&2
        exit 1
    fi
done
