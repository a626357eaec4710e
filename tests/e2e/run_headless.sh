#!/usr/bin/env bash
# The README's run command on a machine without a display: scripts/run.sh
# shows Zolt working on a private virtual display, prints the paths of a
# picture of the main window and one of the properties dialog, and ends with
# status 0.
#
#   run_headless.sh ZOLT_BINARY
#
# ZOLT_BINARY is handed to run.sh, which then builds nothing.
set -euo pipefail
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

zolt_bin=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
# shellcheck source=desktop.sh
source "$here/desktop.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ZOLT_BINARY="$zolt_bin" \
    bash "$here/../../scripts/run.sh" >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || fail "run.sh ended with status $status: $(cat "$work/out" "$work/err")"
grep -q 'No display' "$work/out" || fail "run.sh did not say why it ran on a virtual display: $(cat "$work/out")"

# Each picture: its path, its least size (the window with a margin), and a
# few colours at least, so it is no blank screen.
check_picture() { # label, width, height
    local path size
    path=$(sed -n "s/^$1 *//p" "$work/out")
    [ -n "$path" ] || fail "run.sh printed no path after '$1': $(cat "$work/out")"
    [ -f "$path" ] || fail "$path does not exist"
    size=$(identify -format '%w %h %k' "$path") || fail "$path is no picture"
    read -r w h colours <<<"$size"
    [ "$w" -ge "$2" ] && [ "$h" -ge "$3" ] || fail "$path is ${w}x$h, smaller than the window"
    [ "$colours" -ge 4 ] || fail "$path shows $colours colours: nothing drawn"
    echo "$path: ${w}x$h, $colours colours"
}
check_picture "Zolt's window:" 354 93
check_picture "The properties dialog:" 394 299
echo "PASS: run.sh without a display showed Zolt on a virtual display"
