#!/usr/bin/env bash
# Start-up of zolt against a minimal Qt program that shows the same frameless
# 354x93 window with the same Japanese message, under a private Xvfb (or
# $ZOLT_TEST_DISPLAY), side by side:
#   (a) exec -> the drawn program started: a window program of the bench's own
#       (it needs libX11) stamps the time its main() runs; one-entry list.
#       Beside it the floor: the same program run directly, timed the same
#       way, which is what exec and loading cost on this machine
#   (b) exec -> the 354x93 window mapped (an X event watcher stamps the time)
#   peak memory (maximum resident set, /usr/bin/time)
# Medians over RUNS alternating runs of each program. Then exec -> exit of
# zolt --help and zolt --version beside a program that does nothing (the
# floor of exec and wait here), over 5 x RUNS alternating runs; the goal: a
# few milliseconds over that floor. Then the same figures
# for large settings files against the one-entry start, side by side:
# 100,000 entries (about 6.4 MB) and a hand-edited Count=2147483647 over one
# 255-byte entry; every entry there names the same window program. Then
# exec -> drawn program started with none, 50 and 3,000 desktop files in the
# applications folders (none for the marker, so every start looks through all
# of them) beside the marker run directly, and what the terminal helper adds
# to a start (exec -> marker started through zolt-exec) beside a plain C
# program that does the same (HexExec.c). The bench keeps its own cache folder.
#
#   bench/startup.sh [BUILD_DIR (build/release)] [RUNS (15)]
#
# On a busy machine, give it cores of its own: taskset -c 12,13 bench/startup.sh
# (two cores, the display server on them too).
set -euo pipefail

build=$(realpath "${1:-build/release}")
runs=${2:-15}
zolt_bin=$build/app/zolt
module=$build/app/zolt-ui.so
minimal_bin=$build/bench/zolt_minimal_window
marker_bin=$build/bench/zolt_start_marker
hex_exec=$build/bench/zolt_hex_exec
helper_bin=$build/app/zolt-exec
watcher=$build/tests/zolt_map_watcher
[ -x "$watcher" ] || watcher=$build/bench/zolt_map_watcher
for f in "$zolt_bin" "$module" "$minimal_bin" "$marker_bin" "$watcher" "$hex_exec" "$helper_bin" \
    /usr/bin/time; do
    [ -e "$f" ] || { echo "missing $f (cmake --preset release && cmake --build --preset release)" >&2; exit 1; }
done

# In the build tree: a start takes desktop entries only by a way on which
# nobody else may add names, which the system's temporary folder is not.
work=$(mktemp -d "$build/bench/startup.XXXXXX")
xvfb_pid=""
bus_pid=""
cleanup() {
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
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
# A session bus, as a desktop has: without one, both programs' toolkit would
# have dbus-launch start one (where it is installed) at every run.
{ read -r DBUS_SESSION_BUS_ADDRESS && read -r bus_pid; } < <(dbus-daemon --session --fork \
    --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS
# And a runtime folder of the user's, as a session has: without one, both
# programs' toolkit would make one in /tmp and warn at every run.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
export ZOLT_BENCH_STAMP=$work/marker.t
# What zolt keeps for itself between starts stays in the bench's folder.
export XDG_CACHE_HOME=$work/cache

mkdir "$work/bin"
cp "$marker_bin" "$work/bin/marker"
# A copy of zolt, with its window module, in a folder of its own.
zolt_copy() {
    mkdir "$work/$1"
    cp "$zolt_bin" "$module" "$work/$1/"
}
zolt_copy app
printf '[ItemCount]\nCount=1\n[Item]\nFile0=%s\n' "$work/bin/marker" >"$work/app/zolt.INI"
# A desktop's worth of desktop entries (300), none for the marker: it is
# classified by its libraries after the whole search, the worst case.
mkdir -p "$work/filler/applications"
for i in $(seq 300); do
    printf '[Desktop Entry]\nType=Application\nName=App %s\nExec=/usr/bin/zolt-bench-app%s %%U\nTerminal=false\n' \
        "$i" "$i" >"$work/filler/applications/app$i.desktop"
done
export XDG_DATA_DIRS="${XDG_DATA_DIRS:-/usr/local/share:/usr/share}:$work/filler"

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

# run_direct KIND BINARY: the time to the stamp of BINARY run on its own.
run_direct() {
    local t0
    rm -f "$work/marker.t"
    t0=$EPOCHREALTIME
    /usr/bin/time -f %M -o "$work/rss" "$2"
    started[$1]+="$(awk -v a="$t0" -v b="$(cat "$work/marker.t")" 'BEGIN { printf "%.1f", (b - a) * 1000 }') "
}

median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 }
    END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
goal() { awk -v r="$1" -v g="$2" 'BEGIN { print (r <= g ? "goal met (<= " g "x)" : "goal missed (> " g "x)") }'; }

# One warm-up run each fills the page cache; then alternate.
run zolt "$work/app/zolt"
run minimal "$minimal_bin"
run_direct direct "$work/bin/marker"
started=() mapped=() rss=()
for _ in $(seq "$runs"); do
    run zolt "$work/app/zolt"
    run minimal "$minimal_bin"
    run_direct direct "$work/bin/marker"
done

za=$(median "${started[zolt]}")
da=$(median "${started[direct]}")
zb=$(median "${mapped[zolt]}")
mb=$(median "${mapped[minimal]}")
zr=$(median "${rss[zolt]}")
mr=$(median "${rss[minimal]}")

echo "Start-up, median of $runs alternating runs each (display $DISPLAY):"
printf '  (a) exec -> drawn program started: zolt %s ms, %s\n' "$za" \
    "$(awk -v t="$za" 'BEGIN { print (t <= 10 ? "goal met (<= 10 ms)" : "goal missed (> 10 ms)") }')"
printf '      the program run directly:      %s ms (the floor here), zolt adds %s ms, %s\n' "$da" \
    "$(awk -v a="$za" -v b="$da" 'BEGIN { printf "%.1f", a - b }')" \
    "$(awk -v a="$za" -v b="$da" 'BEGIN { print (a - b <= 2 ? "goal met (<= 2 ms)" : "goal missed (> 2 ms)") }')"
printf '  (b) exec -> window mapped:         zolt %s ms, minimal %s ms, ratio %s, %s\n' \
    "$zb" "$mb" "$(ratio "$zb" "$mb")" "$(goal "$(ratio "$zb" "$mb")" 1.00)"
printf '  peak memory (max RSS):             zolt %s KiB, minimal %s KiB, ratio %s, %s\n' \
    "$zr" "$mr" "$(ratio "$zr" "$mr")" "$(goal "$(ratio "$zr" "$mr")" 1.05)"

# The options that answer and end: exec -> exit, output discarded.
declare -A answered
time_exit() { # KIND COMMAND...
    local kind=$1 t0 t1
    shift
    t0=$EPOCHREALTIME
    "$@" >/dev/null
    t1=$EPOCHREALTIME
    answered[$kind]+="$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", (b - a) * 1000 }') "
}
nothing=$(type -P true)
time_exit warm "$work/app/zolt" --help
time_exit warm "$work/app/zolt" --version
time_exit warm "$nothing"
answered=()
for _ in $(seq $((5 * runs))); do
    time_exit help "$work/app/zolt" --help
    time_exit version "$work/app/zolt" --version
    time_exit nothing "$nothing"
done
oh=$(median "${answered[help]}")
ov=$(median "${answered[version]}")
on=$(median "${answered[nothing]}")
# What exec and wait cost on this machine is the floor; the goal is for
# what zolt adds to it.
few() {
    awk -v t="$1" -v f="$2" 'BEGIN { d = t - f
        printf "%.2f ms, adds %.2f ms to the floor, %s", t, d, (d <= 5 ? "goal met (<= 5 ms)" : "goal missed (> 5 ms)") }'
}
echo "Options that answer and end, exec -> exit, median of $((5 * runs)) alternating runs each:"
printf '  zolt --help:    %s\n' "$(few "$oh" "$on")"
printf '  zolt --version: %s\n' "$(few "$ov" "$on")"
printf '  %s, which does nothing: %s ms (the floor here)\n' "$nothing" "$on"

# Large settings files. Every entry is the marker, padded with slashes to the
# length of a typical path (or to 255 bytes), so each start starts the same
# program.
padded_marker() { # total length in bytes
    printf '%s/bin%*s/marker' "$work" "$(($1 - ${#work} - 11))" '' | tr ' ' /
}
zolt_copy big
{
    printf '[ItemCount]\nCount=100000\n[Item]\n'
    awk -v e="$(padded_marker 53)" 'BEGIN { for (i = 0; i < 100000; i++) printf "File%d=%s\n", i, e }'
} >"$work/big/zolt.INI"
zolt_copy huge
printf '[ItemCount]\nCount=2147483647\n[Item]\nFile0=%s\n' "$(padded_marker 255)" >"$work/huge/zolt.INI"

run warm "$work/app/zolt"
run warm "$work/big/zolt"
run warm "$work/huge/zolt"
for _ in $(seq "$runs"); do
    run one "$work/app/zolt"
    run big "$work/big/zolt"
    run huge "$work/huge/zolt"
done
echo "Large settings files against one entry, median of $runs alternating runs each:"
oa=$(median "${started[one]}")
ob=$(median "${mapped[one]}")
or=$(median "${rss[one]}")
printf '  1 entry:           program started %s ms, window mapped %s ms, peak memory %s KiB\n' \
    "$oa" "$ob" "$or"
for kind in big huge; do
    label=$([ "$kind" = big ] && echo "100,000 entries: " || echo "Count=2147483647:")
    ka=$(median "${started[$kind]}")
    kb=$(median "${mapped[$kind]}")
    kr=$(median "${rss[$kind]}")
    printf '  %s program started %s ms (%sx), window mapped %s ms (%sx, %s), peak memory %s KiB (%sx, %s)\n' \
        "$label" "$ka" "$(ratio "$ka" "$oa")" \
        "$kb" "$(ratio "$kb" "$ob")" "$(goal "$(ratio "$kb" "$ob")" 1.30)" \
        "$kr" "$(ratio "$kr" "$or")" "$(goal "$(ratio "$kr" "$or")" 1.30)"
done

# Desktop files: each start looks for an entry that starts the marker (none
# does), in an applications folder of none, 50 or 3,000 files and an empty
# home one. The first start of each fills zolt's cache.
mkdir -p "$work/desk/home" "$work/desk/0"
for n in 50 3000; do
    mkdir -p "$work/desk/$n/applications"
    for i in $(seq "$n"); do
        printf '[Desktop Entry]\nType=Application\nName=App %s\nExec=/usr/bin/zolt-bench-app%s %%U\nTerminal=false\n' \
            "$i" "$i" >"$work/desk/$n/applications/app$i.desktop"
    done
done
run_desktop() { # KIND DATA_DIRS
    local t0
    rm -f "$work/marker.t"
    t0=$EPOCHREALTIME
    XDG_DATA_HOME=$work/desk/home XDG_DATA_DIRS=$2 "$work/app/zolt"
    started[$1]+="$(awk -v a="$t0" -v b="$(cat "$work/marker.t")" 'BEGIN { printf "%.2f", (b - a) * 1000 }') "
}
run_alone() { # KIND COMMAND...: exec -> stamp of a command that ends by itself
    local kind=$1 t0
    shift
    rm -f "$work/marker.t"
    t0=$EPOCHREALTIME
    "$@"
    started[$kind]+="$(awk -v a="$t0" -v b="$(cat "$work/marker.t")" 'BEGIN { printf "%.2f", (b - a) * 1000 }') "
}
for n in 0 50 3000; do run_desktop warm "$work/desk/$n"; done
started=()
for _ in $(seq "$runs"); do
    run_alone alone "$work/bin/marker"
    for n in 0 50 3000; do run_desktop "desk$n" "$work/desk/$n"; done
done
da=$(median "${started[alone]}")
echo "Desktop files, exec -> drawn program started, median of $runs alternating runs each:"
printf '  the marker run directly:  %s ms\n' "$da"
for n in 0 50 3000; do
    ka=$(median "${started[desk$n]}")
    printf '  zolt, %4s desktop files: %s ms, adds %s ms, %s\n' "$n" "$ka" \
        "$(awk -v a="$ka" -v b="$da" 'BEGIN { printf "%.2f", a - b }')" \
        "$(awk -v a="$ka" -v b="$da" 'BEGIN { print (a - b <= 1 ? "goal met (<= 1 ms)" : "goal missed (> 1 ms)") }')"
done

# The terminal helper's part of a terminal start: its words turned back into
# the command and executed, beside a plain C program doing the same.
hex() { printf x; printf '%s' "$1" | od -An -v -tx1 | tr -d ' \n'; }
words=("$(hex "$work/bin/marker")" "$(hex marker)")
run_alone warm "$helper_bin" "${words[@]}"
run_alone warm "$hex_exec" "${words[@]}"
started=()
for _ in $(seq $((5 * runs))); do
    run_alone alone "$work/bin/marker"
    run_alone helper "$helper_bin" "${words[@]}"
    run_alone plain "$hex_exec" "${words[@]}"
done
da=$(median "${started[alone]}")
ha=$(median "${started[helper]}")
pa=$(median "${started[plain]}")
echo "The terminal helper, exec -> drawn program started, median of $((5 * runs)) alternating runs each:"
printf '  the marker run directly: %s ms\n' "$da"
printf '  through zolt-exec:       %s ms, adds %s ms\n' "$ha" \
    "$(awk -v a="$ha" -v b="$da" 'BEGIN { printf "%.2f", a - b }')"
printf '  through plain C:         %s ms, adds %s ms (the floor here)\n' "$pa" \
    "$(awk -v a="$pa" -v b="$da" 'BEGIN { printf "%.2f", a - b }')"
