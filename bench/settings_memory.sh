#!/usr/bin/env bash
# Memory and time of reading and rewriting a large settings file, whatever
# makes it large: a list of 100 entries with SIZE MiB of foreign lines below
# it (a section of keys nobody reads), or with one foreign line of SIZE MiB.
# For each: a start (count, one entry), the dialog's load (every entry) and
# its OK (the same list written back), each run once after a warm-up read,
# with peak memory (maximum resident set) and wall time.
#
#   bench/settings_memory.sh [BUILD_DIR (build/release)] [SIZE_MIB (1024)]
#
# The files are made in BUILD_DIR (on disk, as a list would be) and removed.
set -euo pipefail

build=$(realpath "${1:-build/release}")
size_mib=${2:-1024}
tool=$build/bench/zolt_settings_memory
[ -x "$tool" ] || { echo "missing $tool (cmake --build --preset release)" >&2; exit 1; }
for f in /usr/bin/time awk head; do
    command -v "$f" >/dev/null || { echo "missing $f" >&2; exit 1; }
done

work=$(mktemp -d "$build/settings-memory.XXXXXX")
trap 'rm -rf "$work"' EXIT

list() {
    printf '[ItemCount]\nCount=100\n[Item]\n'
    awk 'BEGIN { for (i = 0; i < 100; i++) printf "File%d=/usr/bin/program-%d\n", i, i }'
}
{
    list
    printf '[Notes]\n'
    # Lines of 64 bytes: "noteNNNNNNNNNN=" and padding.
    awk -v n=$((size_mib * 16384)) 'BEGIN {
        pad = sprintf("%48s", ""); gsub(/ /, "x", pad)
        for (i = 0; i < n; i++) printf "note%010d=%s\n", i, pad }'
} >"$work/lines.INI"
{
    list
    printf '; '
    head -c $((size_mib * 1048576)) /dev/zero | tr '\0' x
    printf '\n'
} >"$work/oneline.INI"

echo "Settings files of $size_mib MiB of foreign bytes below a list of 100 entries:"
for file in lines oneline; do
    path=$work/$file.INI
    cat "$path" >/dev/null
    for act in start load store; do
        /usr/bin/time -f '%M %e' -o "$work/measure" "$tool" "$path" "$act" >/dev/null
        read -r kib seconds <"$work/measure"
        printf '  %-8s %-6s peak memory %8s KiB, %6s s\n' "$file" "$act" "$kib" "$seconds"
    done
done
