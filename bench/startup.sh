#!/usr/bin/env bash
# Start-up of zolt against a minimal Qt program that shows the same frameless
# 354x93 window, under a private Xvfb (or $ZOLT_TEST_DISPLAY):
#   (a) exec -> the drawn program started (zolt only: a marker stamps the time)
#   (b) exec -> the 354x93 window mapped (an X event watcher stamps the time),
#       for zolt starting the marker (a bash script, whose own start competes
#       for the CPU) and for zolt starting /bin/true (zolt's own cost)
#   peak memory (maximum resident set, /usr/bin/time)
# Medians over RUNS alternating runs of each program. Then the same figures
# for large settings files against the one-entry start, side by side:
# 100,000 entries (about 6.4 MB) and a hand-edited Count=2147483647 over one
# 255-byte entry; every entry there names /bin/true.
#
#   bench/startup.sh [BUILD_DIR (build/release)] [RUNS (15)]
set -euo pipefail

build=$(realpath "${1:-build/release}")
runs=${2:-15}
zolt_bin=$build/app/zolt
minimal_bin=$build/bench/zolt_minimal_window
watcher=$build/tests/zolt_map_watcher
[ -x "$watcher" ] || watcher=$build/bench/zolt_map_watcher
for f in "$zolt_bin" "$minimal_bin" "$watcher" /usr/bin/time; do
    [ -x "$f" ] || { echo "missing $f (cmake --preset release && cmake --build --preset release)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

if [ -n "${ZOLT_TEST_DISPLAY:-}" ]; then
    export DISPLAY=$ZOLT_TEST_DISPLAY
else
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(head -n1 "$work/display")"
fi
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

# zolt in a folder of its own, listing only a marker that stamps its start.
mkdir "$work/app"
cp "$zolt_bin" "$work/app/zolt"
printf '#!/bin/bash\necho "$EPOCHREALTIME" >"%s"\n' "$work/marker.t" >"$work/app/marker"
chmod +x "$work/app/marker"
printf '[ItemCount]\nCount=1\n[Item]\nFile0=%s\n' "$work/app/marker" >"$work/app/zolt.INI"
mkdir "$work/quiet"
cp "$zolt_bin" "$work/quiet/zolt"
printf '[ItemCount]\nCount=1\n[Item]\nFile0=/bin/true\n' >"$work/quiet/zolt.INI"
# Both programs would start inside a terminal; desktop entries in a data folder
# searched last say they need none, so each run still times zolt alone, with
# the program classified after the whole desktop-entry search.
mkdir -p "$work/data/applications"
for program in "$work/app/marker" /bin/true; do
    printf '[Desktop Entry]\nType=Application\nName=Bench\nExec=%s\nTerminal=false\n' "$program" \
        >"$work/data/applications/zolt-bench-$(basename "$program").desktop"
done
# A desktop's worth of other entries (300) searched before them: the worst case.
mkdir -p "$work/filler/applications"
for i in $(seq 300); do
    printf '[Desktop Entry]\nType=Application\nName=App %s\nExec=/usr/bin/zolt-bench-app%s %%U\nTerminal=false\n' \
        "$i" "$i" >"$work/filler/applications/app$i.desktop"
done
export XDG_DATA_DIRS="${XDG_DATA_DIRS:-/usr/local/share:/usr/share}:$work/filler:$work/data"

declare -A started mapped rss
# run KIND BINARY: appends this run's figures to the KIND lists.
run() {
    local kind=$1 binary=$2 line t0 map_t out pid
    rm -f "$work/marker.t"
    coproc WATCH { "$watcher"; }
    # Bash drops the coproc's descriptors once it ends: keep a copy.
    exec {out}<&"${WATCH[0]}"
    pid=$WATCH_PID
    read -r line <&"$out"
    [ "$line" = ready ] || { echo "map watcher failed" >&2; exit 1; }
    t0=$EPOCHREALTIME
    /usr/bin/time -f %M -o "$work/rss" "$binary"
    read -r map_t _ <&"$out"
    exec {out}<&-
    wait "$pid" 2>/dev/null || true
    mapped[$kind]+="$(awk -v a="$t0" -v b="$map_t" 'BEGIN { printf "%.1f", (b - a) * 1000 }') "
    rss[$kind]+="$(tail -n1 "$work/rss") "
    if [ -f "$work/marker.t" ]; then
        started[$kind]+="$(awk -v a="$t0" -v b="$(cat "$work/marker.t")" 'BEGIN { printf "%.1f", (b - a) * 1000 }') "
    fi
}

median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 }
    END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One warm-up run each fills the page cache; then alternate.
run zolt "$work/app/zolt"
run quiet "$work/quiet/zolt"
run minimal "$minimal_bin"
started=() mapped=() rss=()
for _ in $(seq "$runs"); do
    run zolt "$work/app/zolt"
    run quiet "$work/quiet/zolt"
    run minimal "$minimal_bin"
done

za=$(median "${started[zolt]}")
zb=$(median "${mapped[zolt]}")
qb=$(median "${mapped[quiet]}")
mb=$(median "${mapped[minimal]}")
zr=$(median "${rss[zolt]}")
mr=$(median "${rss[minimal]}")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v r="$1" 'BEGIN { print (r <= 1.10 ? "goal met (<= 1.10x)" : "goal missed (> 1.10x)") }'; }

echo "Start-up, median of $runs runs each (display $DISPLAY):"
printf '  (a) exec -> drawn program started: zolt %s ms\n' "$za"
printf '  (b) exec -> window mapped:         zolt %s ms, minimal %s ms, ratio %s, %s\n' \
    "$zb" "$mb" "$(ratio "$zb" "$mb")" "$(verdict "$(ratio "$zb" "$mb")")"
printf '      zolt starting /bin/true:       zolt %s ms, minimal %s ms, ratio %s, %s\n' \
    "$qb" "$mb" "$(ratio "$qb" "$mb")" "$(verdict "$(ratio "$qb" "$mb")")"
printf '  peak memory (max RSS):             zolt %s KiB, minimal %s KiB, ratio %s, %s\n' \
    "$zr" "$mr" "$(ratio "$zr" "$mr")" "$(verdict "$(ratio "$zr" "$mr")")"

# Large settings files. Every entry is /bin/true, padded with slashes to the
# length of a typical path, so each start starts the same harmless program.
padded_true() { printf '/bin%*s/true' "$1" '' | tr ' ' /; }
mkdir "$work/big" "$work/huge"
cp "$zolt_bin" "$work/big/zolt"
cp "$zolt_bin" "$work/huge/zolt"
{
    printf '[ItemCount]\nCount=100000\n[Item]\n'
    entry=$(padded_true 44)
    awk -v e="$entry" 'BEGIN { for (i = 0; i < 100000; i++) printf "File%d=%s\n", i, e }'
} >"$work/big/zolt.INI"
printf '[ItemCount]\nCount=2147483647\n[Item]\nFile0=%s\n' "$(padded_true 246)" >"$work/huge/zolt.INI"

run warm "$work/quiet/zolt"
run warm "$work/big/zolt"
run warm "$work/huge/zolt"
for _ in $(seq "$runs"); do
    run one "$work/quiet/zolt"
    run big "$work/big/zolt"
    run huge "$work/huge/zolt"
done
within() { awk -v r="$1" 'BEGIN { print (r <= 1.30 ? "goal met (<= 1.30x)" : "goal missed (> 1.30x)") }'; }
echo "Large settings files against one entry, median of $runs runs each:"
ob=$(median "${mapped[one]}")
or=$(median "${rss[one]}")
printf '  1 entry:            window mapped %s ms, peak memory %s KiB\n' "$ob" "$or"
for kind in big huge; do
    label=$([ "$kind" = big ] && echo "100,000 entries:  " || echo "Count=2147483647: ")
    kb=$(median "${mapped[$kind]}")
    kr=$(median "${rss[$kind]}")
    printf '  %s  window mapped %s ms (%sx, %s), peak memory %s KiB (%sx, %s)\n' "$label" \
        "$kb" "$(ratio "$kb" "$ob")" "$(within "$(ratio "$kb" "$ob")")" \
        "$kr" "$(ratio "$kr" "$or")" "$(within "$(ratio "$kr" "$or")")"
done
