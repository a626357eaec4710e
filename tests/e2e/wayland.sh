#!/usr/bin/env bash
# End-to-end under a Wayland compositor: Debian's weston, headless, with
# XWayland. The program must take the X11 path and show its window centred on
# the compositor's output.
#
#   wayland.sh ZOLT_BINARY OUTPUT_DIR TITLE X_PROBE
#
# What weston shows is read from its own screenshot (the pixels the compositor
# composed), compared with the window's image on the X side.
#
# The window asks for no input there either (input hint off, no WM_TAKE_FOCUS,
# no user time). Not checked here: staying on top, nor that the focus stays
# where it was. Weston's X window manager supports no _NET_WM_STATE_ABOVE (see
# its _NET_SUPPORTED), and it activates every new window of a normal type
# whatever its hints say, so nothing an X client asks for keeps it above later
# windows or off the keyboard there. Nor clicks: XTEST input brings this
# XWayland down.
set -euo pipefail
# A command that fails outside a check would otherwise end the test silently.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

[ $# -eq 4 ] || {
    echo "usage: $0 ZOLT_BINARY OUTPUT_DIR TITLE X_PROBE" >&2
    exit 2
}
zolt_bin=$(realpath "$1")
mkdir -p "$2/wayland"
out_dir=$(realpath "$2/wayland")
title=$3
probe=$(realpath "$4")

# shellcheck source=desktop.sh
source "$(dirname "$(realpath "$0")")/desktop.sh"

work=$(mktemp -d)
chmod 700 "$work"
weston_pid=""
zolt_pid=""
cleanup() {
    [ -n "$zolt_pid" ] && kill "$zolt_pid" 2>/dev/null || true
    # The compositor takes its XWayland server, and every X client, with it.
    [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

command -v weston >/dev/null || fail "no weston"
unset DISPLAY QT_QPA_PLATFORM LC_ALL LC_MESSAGES LANGUAGE
export LANG=C.UTF-8
export XDG_RUNTIME_DIR="$work" XDG_SESSION_TYPE=wayland
# pixman: the headless output then holds real pixels to take a screenshot of
# (--debug offers the screenshot protocol).
# No map or fade animations: a screenshot mid-animation shows a dimmed window.
printf '[shell]\nanimation=none\nclose-animation=none\nstartup-animation=none\nfocus-animation=none\n' \
    >"$work/weston.ini"
weston --config="$work/weston.ini" --backend=headless-backend.so --use-pixman --xwayland \
    --socket=zolt-wayland \
    --width=1280 --height=1024 --idle-time=0 --debug --log="$work/weston.log" >/dev/null 2>&1 &
weston_pid=$!
display=""
for _ in $(seq 200); do
    # The log may not exist yet: that is no failure.
    display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" 2>/dev/null || true)
    [ -n "$display" ] && break
    kill -0 "$weston_pid" 2>/dev/null || fail "weston ended at start: $(tail -n3 "$work/weston.log")"
    sleep 0.05
done
[ -n "$display" ] || fail "weston offered no XWayland display"
export DISPLAY=$display WAYLAND_DISPLAY=zolt-wayland

screenshot() { # file
    (cd "$work" && rm -f wayland-screenshot*.png && timeout 30 weston-screenshooter >/dev/null 2>&1 &&
        mv wayland-screenshot*.png "$1") || fail "weston took no screenshot"
}

app="$work/app"
mkdir -p "$app"
desktop_copy_zolt "$zolt_bin" "$app"
printf '#!/bin/sh\necho ran >"$(dirname "$0")/marker.ran"\n' >"$app/marker.sh"
chmod +x "$app/marker.sh"
printf '[ItemCount]\nCount=1\n[Item]\nFile0=%s\n' "$app/marker.sh" >"$app/zolt.INI"

(cd "$app" && exec ./zolt) &
zolt_pid=$!

# On XWayland: the window is an X window of the program's.
wid=""
deadline=$((SECONDS + 20))
while [ -z "$wid" ] && [ "$SECONDS" -le "$deadline" ]; do
    for candidate in $(xdotool search --onlyvisible --pid "$zolt_pid" 2>/dev/null); do
        [ "$(desktop_geometry "$candidate" | cut -d' ' -f3-4)" = "354 93" ] && wid=$candidate
    done
    kill -0 "$zolt_pid" 2>/dev/null || fail "the program ended without a window on XWayland"
    [ -n "$wid" ] || sleep 0.05
done
[ -n "$wid" ] || fail "no 354x93 window on XWayland (did the program go native?)"
cmp -s <("$probe" name "$wid") <(printf '%s' "$title") ||
    fail "the main window's _NET_WM_NAME is '$("$probe" name "$wid")', not '$title'"
hints=$("$probe" hints "$wid") || fail "the main window closed before it was checked"
grep -qx 'input 0' <<<"$hints" && ! grep -q WM_TAKE_FOCUS <<<"$hints" &&
    grep -qx 'user-time unset' <<<"$hints" || fail "the main window asks for the focus: $hints"
# The window shows for 2.5 s: the compositor's picture first, then the X
# side's, which fails if the window has gone meanwhile. A picture taken while
# the compositor is still drawing the window is taken again.
x=$(((1280 - 354) / 2)) y=$(((1024 - 93) / 2))
for attempt in 1 2 3; do
    screenshot "$out_dir/screen.png"
    import -window "$wid" "$work/window.png" 2>/dev/null ||
        fail "the window closed before it was photographed (a heavily loaded machine?)"
    convert "$out_dir/screen.png" -crop "354x93+$x+$y" +repage "$work/centre.png"
    differing=$(compare -metric AE -fuzz 5% "$work/window.png" "$work/centre.png" null: 2>&1 || true)
    differing=${differing%% *}
    [ "${differing%.*}" -le 20 ] 2>/dev/null && break
    [ "$attempt" -lt 3 ] ||
        fail "the window is not at the centre of the output ($differing pixels differ; see $out_dir/screen.png)"
done

deadline=$((SECONDS + 15))
while kill -0 "$zolt_pid" 2>/dev/null; do
    [ "$SECONDS" -le "$deadline" ] || fail "the program did not end by itself"
    sleep 0.05
done
wait "$zolt_pid" || fail "the program exited with status $?"
zolt_pid=""
[ -f "$app/marker.ran" ] || fail "the marker did not run"
echo "under weston the program used XWayland; its window showed centred on the output"
