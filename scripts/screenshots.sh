#!/usr/bin/env bash
# Makes the README's pictures again: docs/main-window.png and docs/dialog.png.
#
#   bash scripts/screenshots.sh [ZOLT_BINARY [OUTPUT_DIR]]
#
# ZOLT_BINARY defaults to build/release/app/zolt, then build/debug/app/zolt
# (its window module beside it); OUTPUT_DIR to docs/, and it is created.
# Runs Zolt on a private Xvfb with openbox, in Japanese, beside a settings file
# that lists only do-nothing programs this script writes; the real desktop and
# the real root are never touched.
set -euo pipefail
repo=$(realpath "$(dirname "$0")/..")

zolt_bin=${1:-}
if [ -z "$zolt_bin" ]; then
    for candidate in "$repo/build/release/app/zolt" "$repo/build/debug/app/zolt"; do
        [ -x "$candidate" ] && zolt_bin=$candidate && break
    done
fi
[ -n "$zolt_bin" ] && [ -x "$zolt_bin" ] ||
    { echo "no zolt binary: build one (cmake --build --preset release) or name it" >&2; exit 1; }
out_dir=${2:-$repo/docs}

fail() {
    echo "screenshots: $*" >&2
    exit 1
}
# shellcheck source=../tests/e2e/desktop.sh
source "$repo/tests/e2e/desktop.sh"

work=$(mktemp -d)
zolt_pid=""
cleanup() {
    [ -n "$zolt_pid" ] && kill "$zolt_pid" 2>/dev/null || true
    desktop_cleanup
    rm -rf "$work"
}
trap cleanup EXIT

unset WAYLAND_DISPLAY QT_QPA_PLATFORM LC_ALL LC_MESSAGES LANGUAGE
locpath=$(desktop_ja_locale "$repo/build/e2e-locale")
[ -n "$locpath" ] && export LOCPATH=$locpath
export LANG=ja_JP.UTF-8
desktop_start_x "$work"
desktop_start_openbox
# A calm background instead of the server's black.
convert -size 1280x1024 xc:'#3a6ea5' "$work/background.png"
display -window root "$work/background.png" 2>/dev/null || true

app="$work/app"
mkdir -p "$app/bin"
desktop_copy_zolt "$zolt_bin" "$app"
for name in 上海 calc clock editor; do
    printf '#!/bin/sh\n:\n' >"$app/bin/$name"
    chmod +x "$app/bin/$name"
done

# Runs zolt with the given entries; sets zolt_pid and prints its main window.
start_zolt() {
    local i=0 entry
    {
        printf '[ItemCount]\nCount=%s\n[Item]\n' "$#"
        for entry in "$@"; do
            printf 'File%s=%s\n' "$i" "$entry"
            i=$((i + 1))
        done
    } >"$app/zolt.INI"
    (cd "$app" && exec ./zolt) &
    zolt_pid=$!
}

window_of() { # name pattern, what it is
    local wid
    for _ in $(seq 200); do
        wid=$(xdotool search --all --onlyvisible --pid "$zolt_pid" --name "$1" 2>/dev/null | head -n1) || true
        [ -n "$wid" ] && echo "$wid" && return 0
        sleep 0.05
    done
    fail "no $2 appeared"
}

main_window() {
    local wid
    for _ in $(seq 200); do
        for wid in $(xdotool search --onlyvisible --pid "$zolt_pid" 2>/dev/null); do
            [ "$(desktop_geometry "$wid" | cut -d' ' -f3-4)" = "354 93" ] && echo "$wid" && return 0
        done
        sleep 0.05
    done
    fail "no main window appeared"
}

mkdir -p "$out_dir"
out_dir=$(realpath "$out_dir")
# One entry, so the message line names a known program.
start_zolt "$app/bin/上海"
wid=$(main_window)
# Mapped is not yet painted.
sleep 0.5
desktop_crop "$work/screen.png" "$(desktop_grab "$wid" "$work/screen.png")" "$out_dir/main-window.png"
wait "$zolt_pid" || true
zolt_pid=""

start_zolt "$app/bin/editor" "$app/bin/calc" "$app/bin/上海" "$app/bin/clock"
wid=$(main_window)
xdotool mousemove --window "$wid" 10 10 click 1
dialog=$(window_of '^Zolt のプロパティ' "properties dialog")
# Away from the dialog, so no button shows the pointer's highlight.
xdotool mousemove 5 5
sleep 0.5
desktop_crop "$work/screen.png" "$(desktop_grab "$dialog" "$work/screen.png")" "$out_dir/dialog.png"
# Cancel: nothing is stored, and the program ends.
xdotool mousemove --window "$dialog" 342 276 click 1
wait "$zolt_pid" || true
zolt_pid=""
echo "wrote $out_dir/main-window.png and $out_dir/dialog.png"
