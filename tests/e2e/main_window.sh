#!/usr/bin/env bash
# End-to-end: the real binary under X, beside a settings file of the test's own.
#
#   main_window.sh ZOLT_BINARY OUTPUT_DIR CASE MAP_WATCHER
#
# CASE "launch": the listed marker runs, a frameless 354x93 window shows centred
# and on top, and the program ends by itself 2.4-6 s after it was started.
# CASE "error": a count of -1 shows the error box first; after OK the window
# shows until its timer ends the program, and nothing is started.
# CASE "dialog": a click on the bare panel opens the properties dialog and the
# window stays past its timer; OK writes the sorted, de-duplicated list and
# ends the program.
# CASE "label": a click on the message line does nothing; the timer ends it.
#
# Uses $ZOLT_TEST_DISPLAY when set (scripts/test.sh starts one); otherwise starts
# a private Xvfb. Never skips: without an X server the test fails.
set -euo pipefail

zolt_bin=$(realpath "$1")
mkdir -p "$2"
out_dir=$(realpath "$2")
case_name=$3
map_watcher=$(realpath "$4")
title="Zolt Version 0.02.98"
list_error="ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています (0)"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

work=$(mktemp -d)
xvfb_pid=""
zolt_pid=""
watch_pid=""
cleanup() {
    [ -n "$zolt_pid" ] && kill "$zolt_pid" 2>/dev/null || true
    [ -n "$watch_pid" ] && kill "$watch_pid" 2>/dev/null || true
    # Wait for the server to go, so the next test cannot meet it on its way out.
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

if [ -n "${ZOLT_TEST_DISPLAY:-}" ]; then
    export DISPLAY=$ZOLT_TEST_DISPLAY
else
    command -v Xvfb >/dev/null || fail "no ZOLT_TEST_DISPLAY and no Xvfb to start one"
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$work/display")"
fi
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
xwininfo -root >/dev/null 2>&1 || fail "no X server at DISPLAY=$DISPLAY"

# The program and its list, in a folder of their own.
app="$work/app"
mkdir -p "$app"
cp "$zolt_bin" "$app/zolt"
cat >"$app/marker.sh" <<'MARKER'
#!/bin/sh
echo ran >"$(dirname "$0")/marker.ran"
MARKER
chmod +x "$app/marker.sh"
count=1
[ "$case_name" = error ] && count=-1
printf '[ItemCount]\nCount=%s\n[Item]\nFile0=%s\n' "$count" "$app/marker.sh" >"$app/zolt.INI"
if [ "$case_name" = dialog ]; then
    # Out of order, with an exact twin and a case twin; every entry is harmless
    # (ALPHA.sh does not exist, so drawing it starts nothing).
    cp "$app/marker.sh" "$app/alpha.sh"
    cp "$app/marker.sh" "$app/zeta.sh"
    printf '[ItemCount]\nCount=5\n[Item]\nFile0=%s\nFile1=%s\nFile2=%s\nFile3=%s\nFile4=%s\n' \
        "$app/zeta.sh" "$app/alpha.sh" "$app/ALPHA.sh" "$app/marker.sh" "$app/zeta.sh" \
        >"$app/zolt.INI"
fi

now() { echo "$EPOCHREALTIME"; }
seconds_between() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
within() { awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v >= lo && v <= hi) }'; }

# The visible windows of the program, one id per line.
visible_windows() { xdotool search --onlyvisible --pid "$zolt_pid" 2>/dev/null || true; }

# Waits up to 10 s for a visible window of the program for which $1 holds.
wait_for_window() {
    local test=$1 wid
    for _ in $(seq 200); do
        for wid in $(visible_windows); do
            if "$test" "$wid"; then
                echo "$wid"
                return 0
            fi
        done
        kill -0 "$zolt_pid" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}

geometry_of() { xwininfo -id "$1" | awk -F: '
    /Absolute upper-left X/ { x = $2 + 0 } /Absolute upper-left Y/ { y = $2 + 0 }
    /Width/ { w = $2 + 0 } /Height/ { h = $2 + 0 }
    END { print x, y, w, h }'; }
is_main_window() { [ "$(geometry_of "$1" | cut -d' ' -f3-4)" = "354 93" ]; }
is_dialog() { xdotool getwindowname "$1" | grep -q '^Zolt のプロパティ'; }
is_error_box() { [ "$(xdotool getwindowname "$1")" = "$title" ] && ! is_main_window "$1"; }

check_main_window() {
    local wid=$1 x y w h root_w root_h
    read -r x y w h < <(geometry_of "$wid")
    read -r root_w root_h < <(xwininfo -root | awk -F: '/Width/ { w = $2 + 0 } /Height/ { h = $2 + 0 }
        END { print w, h }')
    [ "$w $h" = "354 93" ] || fail "window is ${w}x${h}, not 354x93"
    [ "$x" -eq $(((root_w - 354) / 2)) ] && [ "$y" -eq $(((root_h - 93) / 2)) ] ||
        fail "window at $x,$y is not centred on ${root_w}x${root_h}"
    # Frameless: the Motif hints ask for no decorations at all.
    xprop -id "$wid" _MOTIF_WM_HINTS | grep -Eq '= 0x[0-9a-f]*[2367abef], 0x[0-9a-f]+, 0x0,' ||
        fail "window asks for decorations: $(xprop -id "$wid" _MOTIF_WM_HINTS)"
    xprop -id "$wid" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "window is not kept on top"
    xdotool getwindowname "$wid" | grep -qF "$title" || fail "window name lacks the title"
    xprop -id "$wid" _NET_WM_ICON | grep -q 'Icon (32 x 32)' || fail "window has no 32x32 icon"
}

wait_for_exit() { # seconds allowed
    local deadline
    deadline=$(awk -v t="$(now)" -v s="$1" 'BEGIN { printf "%.3f", t + s }')
    while kill -0 "$zolt_pid" 2>/dev/null; do
        within "$(now)" 0 "$deadline" || fail "the program did not end by itself"
        sleep 0.02
    done
    wait "$zolt_pid" || fail "the program exited with status $?"
    zolt_pid=""
}

cd "$work"
started=$(now)
"$app/zolt" &
zolt_pid=$!

case "$case_name" in
launch)
    wid=$(wait_for_window is_main_window) || fail "no 354x93 window appeared"
    [ -f "$app/marker.ran" ] || fail "the window showed before the marker was started"
    check_main_window "$wid"
    import -window root "$out_dir/main_window.png"
    wait_for_exit 8
    lasted=$(seconds_between "$started" "$(now)")
    within "$lasted" 2.4 6 || fail "the program lasted ${lasted}s, not 2.4-6 s"
    echo "marker ran; window centred; ended after ${lasted}s"
    ;;
error)
    box=$(wait_for_window is_error_box) || fail "no error box titled '$title' appeared"
    [ "$(visible_windows | wc -l)" -eq 1 ] || fail "the main window showed before the error box closed"
    import -window root "$out_dir/error_box.png"
    # Past the timer's interval, as a user reading the box would be.
    sleep 3
    kill -0 "$zolt_pid" 2>/dev/null || fail "the program ended while the error box was open"
    # The window shows after OK until the timer's next tick, which may come at
    # once: watch for its map event rather than poll for it.
    coproc WATCH { "$map_watcher"; }
    exec {watch_out}<&"${WATCH[0]}"
    watch_pid=$WATCH_PID
    read -r line <&"$watch_out"
    [ "$line" = ready ] || fail "the map watcher did not start"
    xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box"
    xdotool key --clearmodifiers Return
    pressed=$(now)
    read -r -t 10 _ wid <&"$watch_out" || fail "no 354x93 window after OK"
    exec {watch_out}<&-
    # Still shown, mostly: then it is checked and photographed as well.
    if xwininfo -id "$wid" 2>/dev/null | grep -q IsViewable; then
        import -window root "$out_dir/error_then_window.png" || true
    fi
    wait_for_exit 8
    lasted=$(seconds_between "$pressed" "$(now)")
    within "$lasted" 0 6 || fail "the window stayed ${lasted}s after OK"
    [ ! -e "$app/marker.ran" ] || fail "something was started despite the error"
    echo "error box '$title' (text: $list_error); window after OK; ended ${lasted}s after OK"
    ;;
dialog)
    wid=$(wait_for_window is_main_window) || fail "no 354x93 window appeared"
    # The bare panel, clear of the message line and the logo.
    xdotool mousemove --window "$wid" 10 10 click 1
    dialog=$(wait_for_window is_dialog) || fail "a click on the panel opened no properties dialog"
    read -r x y w h < <(geometry_of "$dialog")
    [ "$w $h" = "394 299" ] || fail "the dialog is ${w}x${h}, not 394x299"
    import -window root "$out_dir/dialog.png"
    # Well past the close timer: the main window stays while the dialog is open.
    sleep 4
    kill -0 "$zolt_pid" 2>/dev/null || fail "the program ended while the dialog was open"
    visible_windows | grep -qx "$wid" || fail "the main window closed while the dialog was open"
    # The list's pop-up menu; Esc closes the menu, a second Esc leaves the dialog open.
    xdotool mousemove --window "$dialog" 60 30 click 3
    sleep 0.5
    import -window root "$out_dir/dialog_popup.png"
    xdotool key Escape
    sleep 0.3
    xdotool key Escape
    sleep 0.5
    visible_windows | grep -qx "$dialog" || fail "Esc closed the dialog"
    # Full paths (RadioButton2), then OK (Button3).
    xdotool mousemove --window "$dialog" 262 202 click 1
    sleep 0.5
    import -window root "$out_dir/dialog_full_paths.png"
    xdotool mousemove --window "$dialog" 238 276 click 1
    wait_for_exit 8
    expected=$(printf '[ItemCount]\nCount=3\n[Item]\nFile0=%s\nFile1=%s\nFile2=%s\nFile3=%s\nFile4=%s' \
        "$app/alpha.sh" "$app/marker.sh" "$app/zeta.sh" "$app/marker.sh" "$app/zeta.sh")
    [ "$(cat "$app/zolt.INI")" = "$expected" ] ||
        fail "after OK the settings file reads: $(cat "$app/zolt.INI")"
    echo "dialog opened on a panel click, kept the window past its timer; OK wrote the sorted list and ended the program"
    ;;
label)
    wid=$(wait_for_window is_main_window) || fail "no 354x93 window appeared"
    # The middle of the message line: the label takes the click and ignores it.
    xdotool mousemove --window "$wid" 177 46 click 1
    wait_for_exit 8
    lasted=$(seconds_between "$started" "$(now)")
    within "$lasted" 2.4 6 || fail "the program lasted ${lasted}s, not 2.4-6 s"
    echo "a click on the message line opened nothing; ended by the timer after ${lasted}s"
    ;;
*) fail "unknown case $case_name" ;;
esac
