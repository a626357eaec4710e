#!/usr/bin/env bash
# End-to-end: the real binary under X, beside a settings file of the test's own.
#
#   main_window.sh ZOLT_BINARY OUTPUT_DIR DESKTOP CASE TITLE MAP_WATCHER X_PROBE SPAWN_MAPS
#
# DESKTOP "openbox", "kwin" (kwin_x11) or "xfwm4": a window manager frames and
# stacks the windows, under LANG=ja_JP.UTF-8. DESKTOP "bare": a bare X server,
# under LANG=C.UTF-8.
# TITLE is the application title the build gives the program.
#
# CASE "launch": the listed marker runs, started before any library of the
# window toolkit was loaded (SPAWN_MAPS, preloaded, notes the program's
# libraries at that moment); a frameless 354x93 window named TITLE shows
# centred and on top, typed a notification, out of task bar and pager and
# never demanding attention, and the program ends by itself 2.4-6 s after it
# was started.
# CASE "error": a count of -1 shows the error box (named TITLE) first; after OK
# the window shows until its timer ends the program, and nothing is started.
# CASE "untrusted": the list is one others may write: the error box (named TITLE)
# names it, nothing is started, the list is left as it was; after OK the
# window shows until its timer ends the program.
# CASE "dialog": a click on the bare panel opens the properties dialog, its
# frame centred and above the main window, which stays past its timer; the
# window manager offers it no maximise (and, where it heeds the dialog's
# hints, no minimise), and a minimised dialog comes back at once; a click at
# the far end of each mode button's box switches the rows; OK writes the
# sorted, de-duplicated list and ends the program.
# CASE "replaced": while the dialog is open the list is replaced by a link to
# another file of the user's; OK shows the error box (named TITLE) and writes
# nothing, neither file nor link; cancel ends the program.
# CASE "delete": in the dialog, Delete removes exactly the selected rows
# wherever the focus rests: by Alt+D with none selected nothing, by the button
# and by the list's pop-up menu with the focus on an unselected row only the
# selected one; OK stores what is left.
# CASE "label": a click on the message line does nothing; the timer ends it.
# CASE "files": the add button opens the file dialog, which speaks the session's
# language; adding a listed program again shows the information box; cancel
# leaves the settings file as it was.
# CASE "stacking": the started program maps a window over the main window after
# it shows; the main window stays above it until it closes.
# CASE "edit": "zolt --edit" beside a list: the properties dialog alone, its
# frame centred, named as it is, active; past the time the message window
# would have closed no other window has mapped and nothing has started. OK
# writes the sorted, de-duplicated list and ends the program.
# CASE "edit_untrusted": "zolt --edit" over a list others may write: the
# dialog shows none of it; OK shows the error box (named TITLE) and writes
# nothing; Cancel ends the program. Nothing is started.
# CASE "longpath": the program sits at a path over 255 bytes; the list beside it
# is used (its marker runs), and a list at that path cut to 255 bytes is not.
# CASE "focus": an xterm has the keyboard when the program starts. The main
# window asks for no input (input hint off, no WM_TAKE_FOCUS, no user time),
# the focus never leaves the xterm while it shows, and what is typed then
# reaches the xterm; a click on the panel opens the dialog, which takes the
# focus.
# CASE "keys": "zolt --edit" driven by the keyboard alone: Alt+A adds a
# program typed into the file dialog; Alt+A again starts on that file with
# its name selected, so the name typed next replaces it; Tab from the add
# button reaches OK, and Enter stores both and ends the program.
# CASE "atspi": read through AT-SPI on a private session bus, as a screen reader
# reads it: the main window is a notification named by its message, its panel
# a button whose press opens the dialog, the logo there once; the dialog names
# its list and its path box, shows the logo once, reports each mode button's
# whole box, and its cancel button's press ends the program. Both trees are
# kept beside the screenshots.
#
# DESKTOP openbox starts a private Xvfb and openbox; DESKTOPs kwin and xfwm4 a
# private Xvfb and their window manager; DESKTOP bare a private Xvfb alone.
# Never skips: without them the test fails.
# ja_JP.UTF-8 comes from the system or from $ZOLT_TEST_LOCALES (generated there
# when missing).
set -euo pipefail
# A command that fails outside a check would otherwise end the test silently.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

[ $# -eq 8 ] || {
    echo "usage: $0 ZOLT_BINARY OUTPUT_DIR DESKTOP CASE TITLE MAP_WATCHER X_PROBE SPAWN_MAPS" >&2
    exit 2
}
zolt_bin=$(realpath "$1")
desktop=$3
case_name=$4
title=$5
map_watcher=$(realpath "$6")
probe=$(realpath "$7")
desktop_probe=$probe
spawn_maps=$(realpath "$8")
mkdir -p "$2/$desktop"
out_dir=$(realpath "$2/$desktop")
# Where the build keeps its generated locales (built here if missing).
locale_cache=${ZOLT_TEST_LOCALES:-$(realpath "$2")/../locales}
list_error="ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています (0)"
properties_caption="Zolt のプロパティ"
files_caption="実行ファイルの追加"
information_caption="情報"

# shellcheck source=desktop.sh
source "$(dirname "$(realpath "$0")")/desktop.sh"

work=$(mktemp -d)
home=""
zolt_pid=""
watch_pid=""
terminal_pid=""
focus_pid=""
bus_pid=""
accessibility_pid=""
cleanup() {
    # The launcher takes its accessibility bus with it.
    [ -n "$accessibility_pid" ] && kill "$accessibility_pid" 2>/dev/null &&
        wait "$accessibility_pid" 2>/dev/null || true
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
    [ -z "$zolt_pid" ] || desktop_kill_child TERM "$zolt_pid"
    [ -z "$watch_pid" ] || desktop_kill_child TERM "$watch_pid"
    [ -z "$focus_pid" ] || desktop_kill_child TERM "$focus_pid"
    [ -z "$terminal_pid" ] || desktop_kill_child TERM "$terminal_pid"
    # What the marker left running.
    [ -s "$work/app/marker.pid" ] && kill "$(cat "$work/app/marker.pid")" 2>/dev/null || true
    desktop_cleanup
    rm -rf "$work"
    [ -z "$home" ] || rm -rf "$home"
}
trap cleanup EXIT

unset WAYLAND_DISPLAY QT_QPA_PLATFORM LC_ALL LC_MESSAGES LANGUAGE
case "$desktop" in
openbox)
    # Japanese, as the captions and the file dialog's texts are checked in it.
    locpath=$(desktop_ja_locale "$locale_cache")
    [ -n "$locpath" ] && export LOCPATH=$locpath
    export LANG=ja_JP.UTF-8
    desktop_start_x "$work"
    desktop_start_openbox
    ;;
kwin | xfwm4)
    locpath=$(desktop_ja_locale "$locale_cache")
    [ -n "$locpath" ] && export LOCPATH=$locpath
    export LANG=ja_JP.UTF-8
    desktop_start_x "$work"
    wm=$desktop
    [ "$wm" = kwin ] && wm=kwin_x11
    desktop_start_wm "$work" "$wm"
    ;;
bare)
    export LANG=C.UTF-8
    desktop_start_x "$work"
    ;;
*) fail "unknown desktop $desktop" ;;
esac
[ "$(locale charmap 2>/dev/null)" = UTF-8 ] || fail "$LANG is not available (LOCPATH=${LOCPATH:-})"

# The program and its list, in a folder of their own.
app="$work/app"
[ "$case_name" = longpath ] && app="$work/$(printf 'a%.0s' {1..120})/$(printf 'b%.0s' {1..120})"
mkdir -p "$app"
desktop_copy_zolt "$zolt_bin" "$app"
if [ "$case_name" = stacking ]; then
    # Creates a window over the main window's place at once, and maps it when
    # the test writes to the pipe: surely after the main window, and without
    # the delay of starting a client then.
    mkfifo "$app/go"
    cat >"$app/marker.sh" <<MARKER
#!/bin/sh
echo ran >"$app/marker.ran"
echo \$\$ >"$app/marker.pid"
exec "$probe" late "$app/go" >"$app/marker.out"
MARKER
else
    cat >"$app/marker.sh" <<'MARKER'
#!/bin/sh
echo ran >"$(dirname "$0")/marker.ran"
MARKER
fi
chmod +x "$app/marker.sh"
count=1
[ "$case_name" = error ] && count=-1
printf '[ItemCount]\nCount=%s\n[Item]\nFile0=%s\n' "$count" "$app/marker.sh" >"$app/zolt.INI"
if [ "$case_name" = untrusted ] || [ "$case_name" = edit_untrusted ]; then
    # Any user could have put another program in it.
    chmod 0666 "$app/zolt.INI"
    cp "$app/zolt.INI" "$work/list.before"
fi
if [ "$case_name" = dialog ] || [ "$case_name" = edit ]; then
    # Out of order, with an exact twin and a case twin; every entry is a
    # harmless program, so whichever is drawn starts and shows the window
    # (an entry that cannot start shows the error box instead).
    cp "$app/marker.sh" "$app/alpha.sh"
    cp "$app/marker.sh" "$app/ALPHA.sh"
    cp "$app/marker.sh" "$app/zeta.sh"
    printf '[ItemCount]\nCount=5\n[Item]\nFile0=%s\nFile1=%s\nFile2=%s\nFile3=%s\nFile4=%s\n' \
        "$app/zeta.sh" "$app/alpha.sh" "$app/ALPHA.sh" "$app/marker.sh" "$app/zeta.sh" \
        >"$app/zolt.INI"
fi
if [ "$case_name" = delete ]; then
    for name in a b c; do cp "$app/marker.sh" "$app/$name.sh"; done
    printf '[ItemCount]\nCount=3\n[Item]\nFile0=%s\nFile1=%s\nFile2=%s\n' \
        "$app/a.sh" "$app/b.sh" "$app/c.sh" >"$app/zolt.INI"
fi
if [ "$case_name" = longpath ]; then
    # An entry keeps 255 bytes: the marker sits at a short path.
    cp "$app/marker.sh" "$work/marker.sh"
    printf '[ItemCount]\nCount=1\n[Item]\nFile0=%s\n' "$work/marker.sh" >"$app/zolt.INI"
    # Where a name cut to 255 bytes points: a list there names another marker,
    # so reading it starts nothing unknown either.
    cut=${app}/zolt.INI
    cut=${cut:0:255}
    [ -d "$(dirname "$cut")" ] || fail "the cut name $cut lies in no folder"
    printf '#!/bin/sh\necho ran >"%s"\n' "$work/decoy.ran" >"$work/decoy.sh"
    chmod +x "$work/decoy.sh"
    printf '[ItemCount]\nCount=1\n[Item]\nFile0=%s\n' "$work/decoy.sh" >"$cut"
fi
settings_before=$(cat "$app/zolt.INI")

now() { echo "$EPOCHREALTIME"; }
seconds_between() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
within() { awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v >= lo && v <= hi) }'; }

# The visible windows of the program, one id per line.
visible_windows() { xdotool search --onlyvisible --pid "$zolt_pid" 2>/dev/null || true; }

# Waits up to 15 s for a visible window of the program for which $1 holds.
wait_for_window() {
    local test=$1 wid deadline=$((SECONDS + 15))
    while [ "$SECONDS" -le "$deadline" ]; do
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

geometry_of() { desktop_geometry "$1"; }
root_size() { xwininfo -root | awk -F: '/Width/ { w = $2 + 0 } /Height/ { h = $2 + 0 }
    END { print w, h }'; }

# True if window $1's _NET_WM_NAME is exactly the bytes of $2.
named() { cmp -s <("$probe" name "$1" 2>/dev/null) <(printf '%s' "$2"); }
check_caption() { # window, expected caption, what it is
    named "$1" "$2" ||
        fail "the $3's _NET_WM_NAME is '$("$probe" name "$1" 2>/dev/null || echo '(none)')', not '$2'"
}

is_main_window() { [ "$(geometry_of "$1" | cut -d' ' -f3-4)" = "354 93" ]; }
# Found by a prefix; the caption itself is checked byte for byte afterwards.
is_dialog() { "$probe" name "$1" 2>/dev/null | grep -q '^Zolt のプロパティ'; }
is_file_dialog() { "$probe" name "$1" 2>/dev/null | grep -q '^実行ファイルの追加'; }
is_information_box() { "$probe" name "$1" 2>/dev/null | grep -q '^情報'; }
is_error_box() { ! is_main_window "$1" && "$probe" name "$1" 2>/dev/null | grep -qF "$title"; }
is_delete_box() { "$probe" name "$1" 2>/dev/null | grep -q '^削除'; }

# The frame (the client alone where nothing frames it) centred within a pixel.
check_centred_frame() { # window, what it is
    local x y w h left right top bottom root_w root_h fx fy fw fh
    read -r x y w h < <(geometry_of "$1")
    read -r left right top bottom < <(desktop_extents "$1")
    # Kwin frames with Breeze, which it does not depend on: without it, here,
    # it draws no frame.
    if [ "$desktop" != bare ] && [ "$desktop" != kwin ] && [ "$top" -eq 0 ]; then
        fail "the $2 has no frame under the window manager"
    fi
    read -r root_w root_h < <(root_size)
    fx=$((x - left)) fy=$((y - top)) fw=$((w + left + right)) fh=$((h + top + bottom))
    local dx=$((2 * fx + fw - root_w)) dy=$((2 * fy + fh - root_h))
    # Twice the offset from the centre: at most one pixel either way.
    [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ] ||
        fail "the $2's frame ${fw}x${fh} at $fx,$fy (client ${w}x${h} at $x,$y) is not centred on ${root_w}x${root_h}"
}

# Position of window $1 in the stacking order, bottom 0; empty if not listed.
stacking_index() { "$probe" stacking 2>/dev/null | grep -nx "$1" | cut -d: -f1; }
check_above() { # upper window, lower window, what they are
    local upper lower
    upper=$(stacking_index "$1") lower=$(stacking_index "$2")
    [ -n "$upper" ] && [ -n "$lower" ] || fail "$3: a window is missing from the stacking list"
    [ "$upper" -gt "$lower" ] || fail "$3: the stacking order is wrong"
}

# Everything about the main window at once: it shows only 2.5 s.
check_main_window() {
    local wid=$1 facts x y w h root_w root_h
    facts=$("$probe" describe "$wid") || fail "the main window closed before it was checked"
    read -r x y w h < <(sed -n 's/^geometry //p' <<<"$facts")
    read -r root_w root_h < <(sed -n 's/^root //p' <<<"$facts")
    [ "$w $h" = "354 93" ] || fail "window is ${w}x${h}, not 354x93"
    [ "$x" -eq $(((root_w - 354) / 2)) ] && [ "$y" -eq $(((root_h - 93) / 2)) ] ||
        fail "window at $x,$y is not centred on ${root_w}x${root_h}"
    # Frameless: the Motif hints say the decorations field counts (flag 2) and
    # ask for none.
    read -r _ flags _ decorations _ <<<"$(grep '^motif' <<<"$facts") x x x x"
    [ "$flags" != x ] && (((flags & 2) != 0)) && [ "$decorations" = 0 ] ||
        fail "window asks for decorations: $(grep '^motif' <<<"$facts")"
    # Kept on top; xfwm4 keeps a notification above without the state, which
    # the stacking case checks.
    [ "$desktop" = xfwm4 ] || grep -q '^state.* _NET_WM_STATE_ABOVE' <<<"$facts" ||
        fail "window is not kept on top: $(grep '^state' <<<"$facts")"
    # A notification, out of task lists, asking for nobody's attention.
    grep -q '^type _NET_WM_WINDOW_TYPE_NOTIFICATION' <<<"$facts" ||
        fail "window is not typed a notification: $(grep '^type' <<<"$facts")"
    for skip in _NET_WM_STATE_SKIP_TASKBAR _NET_WM_STATE_SKIP_PAGER; do
        grep -q "^state.* $skip" <<<"$facts" || fail "window lacks $skip: $(grep '^state' <<<"$facts")"
    done
    ! grep -q '^state.* _NET_WM_STATE_DEMANDS_ATTENTION' <<<"$facts" ||
        fail "window demands attention: $(grep '^state' <<<"$facts")"
    # The icon is set once the message is on the screen, after its first
    # paint: a little after the map on a busy machine.
    for _ in $(seq 40); do
        grep -q '^icons.* 32x32' <<<"$facts" && break
        sleep 0.05
        facts=$("$probe" describe "$wid") || break
    done
    grep -q '^icons.* 32x32' <<<"$facts" || fail "window has no 32x32 icon"
    check_caption "$wid" "$title" "main window"
}

# The screen now, and later the window with its frame and a margin cut from
# it, as PNG files named $2.
crops=()
shoot() {
    local geometry
    geometry=$(desktop_grab "$1" "$out_dir/$2-screen.png")
    crops+=("$out_dir/$2-screen.png" "$geometry" "$out_dir/$2.png")
}
crop_shots() {
    for ((i = 0; i + 2 < ${#crops[@]}; i += 3)); do
        desktop_crop "${crops[i]}" "${crops[i + 1]}" "${crops[i + 2]}"
    done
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

open_properties() { # main window; prints the dialog
    xdotool mousemove --window "$1" 10 10 click 1
    wait_for_window is_dialog || fail "a click on the panel opened no properties dialog"
}

# OK in the dialog $1 must be refused: the error box (named TITLE, shot as $2)
# shows, goes on Return, and the dialog stays open. $3 says what was refused.
refused_ok() {
    local dialog=$1 shot=$2 what=$3 box
    # OK (Button3).
    xdotool mousemove --window "$dialog" 238 276 click 1
    box=$(wait_for_window is_error_box) || fail "OK over $what showed no error box"
    check_caption "$box" "$title" "error box"
    shoot "$box" "$shot"
    xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box"
    xdotool key --clearmodifiers Return
    for _ in $(seq 100); do visible_windows | grep -qx "$box" || break; sleep 0.05; done
    visible_windows | grep -qx "$dialog" || fail "the dialog closed after the refused OK"
}

arguments=()
watch_out=""
if [[ "$case_name" == edit* ]] || [ "$case_name" = keys ]; then
    arguments=(--edit)
    # Any message window that maps, however briefly. It runs to the end of
    # the test: exec, so that its pid is the watcher's own.
    coproc WATCH { exec "$map_watcher"; }
    exec {watch_out}<&"${WATCH[0]}"
    watch_pid=$WATCH_PID
    read -r line <&"$watch_out"
    [ "$line" = ready ] || fail "the map watcher did not start"
fi
# Fails if a message window mapped since the watcher started.
check_no_message_window() {
    if read -r -t 0.2 line <&"$watch_out"; then
        fail "a message window mapped: $line"
    fi
}
# The file dialog opens in the working folder: give it one with a program in it.
mkdir -p "$work/pick"
cp "$app/marker.sh" "$work/pick/victim.sh"
cd "$work/pick"
if [ "$case_name" = focus ]; then
    # The user types into a terminal; it has the keyboard when the program starts.
    command -v xterm >/dev/null || fail "no xterm to type in"
    xterm -geometry 60x5+0+0 -e sh -c 'exec cat >"$1"' _ "$work/typed" 2>/dev/null &
    terminal_pid=$!
    terminal=""
    for _ in $(seq 200); do
        terminal=$(xdotool search --onlyvisible --pid "$terminal_pid" 2>/dev/null | head -n1) || true
        [ -n "$terminal" ] && break
        sleep 0.05
    done
    [ -n "$terminal" ] || fail "the terminal did not show"
    xdotool windowactivate --sync "$terminal" 2>/dev/null || xdotool windowfocus --sync "$terminal"
    # Kwin may report the window active before it has handed it the keyboard.
    for _ in $(seq 100); do
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$terminal" ] && break
        sleep 0.05
    done
    "$probe" focus-watch >"$work/focus" &
    focus_pid=$!
    for _ in $(seq 200); do
        grep -qx ready "$work/focus" 2>/dev/null && break
        sleep 0.02
    done
    grep -qx ready "$work/focus" || fail "the focus watch did not start"
    grep -qx "focus $terminal" "$work/focus" || fail "the terminal does not have the focus: $(head -n1 "$work/focus")"
fi
if [ "$case_name" = atspi ]; then
    # A session bus of the test's own, its accessibility bus, and the switch a
    # screen reader turns on, so the program's toolkit serves its tree.
    { read -r address && read -r bus_pid; } < <(dbus-daemon --session --fork --print-address=1 \
        --print-pid=1) || fail "no session bus"
    export DBUS_SESSION_BUS_ADDRESS=$address
    /usr/libexec/at-spi-bus-launcher --launch-immediately 2>/dev/null &
    accessibility_pid=$!
    a11y_bus() { dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus "$@" >/dev/null 2>&1; }
    for _ in $(seq 200); do
        a11y_bus org.a11y.Bus.GetAddress && break
        sleep 0.05
    done
    a11y_bus org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
        variant:boolean:true || fail "no accessibility bus"
fi
# A home of the test's own, so that neither the user's desktop entries and
# index nor the terminals installed here decide anything: each marker has
# an entry there that keeps it out of a terminal, as a user keeps a script
# of theirs. It lies in the build tree, as an entry in a folder under /tmp,
# which others may add names to, never decides.
home=$(mktemp -d "$out_dir/home.XXXXXX")
chmod 0755 "$home"
export HOME=$home XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
export XDG_DATA_HOME="$home/.local/share"
mkdir -p "$XDG_DATA_HOME/applications"
for script in "$app"/*.sh "$work"/*.sh; do
    [ -f "$script" ] || continue
    printf '[Desktop Entry]\nType=Application\nName=%s\nExec=%s\nTerminal=false\n' \
        "${script##*/}" "$script" >"$XDG_DATA_HOME/applications/marker-$(printf '%s' "$script" | md5sum | cut -c1-12).desktop"
done
preload=()
if [ "$case_name" = launch ]; then
    # A sanitizer build wants its runtime first among the libraries; the
    # preloaded one only watches.
    preload=(env LD_PRELOAD="$spawn_maps" ZOLT_TEST_SPAWN_MAPS="$work/spawn-maps"
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
fi
started=$(now)
"${preload[@]}" "$app/zolt" "${arguments[@]}" &
zolt_pid=$!

case "$case_name" in
launch)
    wid=$(wait_for_window is_main_window) || fail "no 354x93 window appeared"
    [ -f "$app/marker.ran" ] || fail "the window showed before the marker was started"
    [ -s "$work/spawn-maps" ] || fail "the start was not watched (no posix_spawn seen)"
    toolkit=$(grep -oE '[^ /]*(libQt6|libxcb|libX11|libwayland|libEGL|libGL)[^ /]*$' "$work/spawn-maps" |
        sort -u | tr '\n' ' ') || true
    [ -z "$toolkit" ] || fail "the marker was started with the toolkit loaded already: $toolkit"
    check_main_window "$wid"
    shoot "$wid" main_window
    wait_for_exit 8
    lasted=$(seconds_between "$started" "$(now)")
    within "$lasted" 2.4 6 || fail "the program lasted ${lasted}s, not 2.4-6 s"
    echo "marker ran, started before any toolkit library was loaded; window centred; ended after ${lasted}s"
    ;;
error | untrusted)
    box=$(wait_for_window is_error_box) || fail "no error box named '$title' appeared"
    check_caption "$box" "$title" "error box"
    # The first window on the screen, so it carries the program's icon itself.
    "$probe" describe "$box" | grep -q '^icons.* 32x32' || fail "the error box has no 32x32 icon"
    [ "$(visible_windows | wc -l)" -eq 1 ] || fail "the main window showed before the error box closed"
    shoot "$box" "${case_name/error/error_box}"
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
    # Still shown, mostly: then it is photographed as well.
    if xwininfo -id "$wid" 2>/dev/null | grep -q IsViewable; then
        import -window root "$out_dir/error_then_window.png" || true
    fi
    wait_for_exit 8
    lasted=$(seconds_between "$pressed" "$(now)")
    within "$lasted" 0 6 || fail "the window stayed ${lasted}s after OK"
    [ ! -e "$app/marker.ran" ] || fail "something was started despite the error"
    if [ "$case_name" = untrusted ]; then
        cmp -s "$work/list.before" "$app/zolt.INI" || fail "the list others may write was changed"
    fi
    echo "error box '$title'; window after OK; ended ${lasted}s after OK"
    ;;
dialog)
    wid=$(wait_for_window is_main_window) || fail "no 354x93 window appeared"
    dialog=$(open_properties "$wid")
    check_caption "$dialog" "$properties_caption" "properties dialog"
    read -r x y w h < <(geometry_of "$dialog")
    [ "$w $h" = "394 299" ] || fail "the dialog is ${w}x${h}, not 394x299"
    check_centred_frame "$dialog" "properties dialog"
    if [ "$desktop" != bare ]; then
        check_above "$dialog" "$wid" "the dialog above the main window"
        "$probe" describe "$dialog" | grep -q '^state.* _NET_WM_STATE_MODAL' ||
            fail "the window manager does not hold the dialog modal"
    fi
    shoot "$dialog" dialog
    if [ "$desktop" != bare ]; then
        actions=$("$probe" describe "$dialog" | grep '^actions')
        grep -q ' _NET_WM_ACTION_CLOSE' <<<"$actions" || fail "the dialog cannot be closed: $actions"
        ! grep -q '_NET_WM_ACTION_MAXIMIZE' <<<"$actions" || fail "the dialog can be maximised: $actions"
        # Openbox and kwin offer minimise to every dialog, whatever its hints.
        if [ "$desktop" = xfwm4 ]; then
            ! grep -q '_NET_WM_ACTION_MINIMIZE' <<<"$actions" || fail "the dialog can be minimised: $actions"
        fi
        xdotool windowminimize "$dialog"
        sleep 1
        xwininfo -id "$dialog" | grep -q IsViewable || fail "the dialog stayed minimised"
        "$probe" describe "$dialog" | grep -q '^state.*_NET_WM_STATE_HIDDEN' &&
            fail "the dialog stayed hidden"
    fi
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
    # The rows as drawn (ListBox1's box).
    rows_shot() { import -window "$dialog" -crop 225x205+12+16 +repage "$work/$1.png"; }
    rows_differ() { ! compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>/dev/null; }
    # File names (the mode shown already, and the rows drawn as without the
    # focus) by a click at the far end of RadioButton1's box (GroupBox1 at
    # 244,156; the button at 8,20, 125x17), full paths by one at the far end
    # of RadioButton2's (8,40, 109x13).
    xdotool mousemove --window "$dialog" 376 184 click 1
    sleep 0.5
    rows_shot names
    xdotool mousemove --window "$dialog" 360 202 click 1
    sleep 0.5
    import -window root "$out_dir/dialog_full_paths.png"
    rows_shot paths
    rows_differ names paths || fail "a click at the far end of フルパス表示 did not switch the rows"
    xdotool mousemove --window "$dialog" 376 184 click 1
    sleep 0.5
    rows_shot names_again
    ! rows_differ names names_again || fail "a click at the far end of ファイル名のみ表示 did not switch back"
    # OK (Button3).
    xdotool mousemove --window "$dialog" 238 276 click 1
    wait_for_exit 8
    expected=$(printf '[ItemCount]\nCount=3\n[Item]\nFile0=%s\nFile1=%s\nFile2=%s\nFile3=%s\nFile4=%s' \
        "$app/alpha.sh" "$app/marker.sh" "$app/zeta.sh" "$app/marker.sh" "$app/zeta.sh")
    [ "$(cat "$app/zolt.INI")" = "$expected" ] ||
        fail "after OK the settings file reads: $(cat "$app/zolt.INI")"
    echo "dialog '$properties_caption' centred, opened on a panel click, kept the window past its timer; OK wrote the sorted list and ended the program"
    ;;
replaced)
    wid=$(wait_for_window is_main_window) || fail "no 354x93 window appeared"
    dialog=$(open_properties "$wid")
    printf 'notes of the user, no list\n' >"$work/notes.txt"
    ln -s "$work/notes.txt" "$app/zolt.INI.new"
    mv -T "$app/zolt.INI.new" "$app/zolt.INI"
    # The file loaded is no longer there to write.
    refused_ok "$dialog" replaced_error_box "a replaced list"
    # Cancel (Button4).
    xdotool mousemove --window "$dialog" 342 276 click 1
    wait_for_exit 8
    [ "$(cat "$work/notes.txt")" = "notes of the user, no list" ] ||
        fail "OK wrote into the file the link leads to: $(cat "$work/notes.txt")"
    [ "$(readlink "$app/zolt.INI")" = "$work/notes.txt" ] || fail "OK replaced the link"
    echo "OK over a list replaced while the dialog was open: error box '$title', nothing written"
    ;;
delete)
    wid=$(wait_for_window is_main_window) || fail "no 354x93 window appeared"
    dialog=$(open_properties "$wid")
    # Rows of 12 pixels from the list's top at 16, inside its frame.
    click_row() { # row [modifier]
        local y=$((24 + 12 * $1))
        if [ $# -gt 1 ]; then
            xdotool keydown "$2" mousemove --window "$dialog" 60 "$y" click 1 keyup "$2"
        else
            xdotool mousemove --window "$dialog" 60 "$y" click 1
        fi
        # Apart by more than a double click's time, so each click counts alone.
        sleep 0.6
    }
    # Row 0 clicked, then unselected by Ctrl-click: the focus stays on it.
    click_row 0
    click_row 0 ctrl
    shoot "$dialog" dialog_none_selected
    xdotool key --clearmodifiers alt+d
    sleep 0.3
    # Row 0 selected; row 2 selected and unselected again keeps the focus.
    click_row 0
    click_row 2 ctrl
    click_row 2 ctrl
    shoot "$dialog" dialog_focus_unselected
    xdotool mousemove --window "$dialog" 294 59 click 1
    sleep 0.3
    # The same on the two rows left, through the pop-up menu's 削除(&D).
    click_row 0
    click_row 1 ctrl
    click_row 1 ctrl
    xdotool mousemove --window "$dialog" 60 24 click 3
    sleep 0.5
    xdotool key d
    sleep 0.3
    xdotool mousemove --window "$dialog" 238 276 click 1
    wait_for_exit 8
    expected=$(printf '[ItemCount]\nCount=1\n[Item]\nFile0=%s\nFile1=%s\nFile2=%s' \
        "$app/c.sh" "$app/b.sh" "$app/c.sh")
    [ "$(cat "$app/zolt.INI")" = "$expected" ] ||
        fail "after the deletes and OK the settings file reads: $(cat "$app/zolt.INI")"
    echo "Delete removed only the selected rows: none by Alt+D, a.sh by the button, b.sh by the menu"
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
files)
    wid=$(wait_for_window is_main_window) || fail "no 354x93 window appeared"
    dialog=$(open_properties "$wid")
    # The add button (Button1).
    xdotool mousemove --window "$dialog" 294 28 click 1
    files=$(wait_for_window is_file_dialog) || fail "the add button opened no file dialog"
    check_caption "$files" "$files_caption" "file dialog"
    shoot "$files" file_dialog
    # The toolkit's own texts in the session's language: its catalogue is
    # loaded, and a window the file dialog names itself carries the Japanese
    # name. Delete on the selected program asks "削除" (answered No).
    grep -q '/qtbase_ja\.qm$' "/proc/$zolt_pid/maps" || fail "the toolkit's Japanese catalogue is not loaded"
    xdotool type --delay 20 victim.sh
    xdotool key Tab Delete
    delete_box=$(wait_for_window is_delete_box) || {
        import -window root "$out_dir/file_dialog_no_delete_box.png" || true
        fail "the file dialog asked nothing in Japanese (no window named 削除)"
    }
    shoot "$delete_box" file_dialog_delete_box
    xdotool key --clearmodifiers Escape
    for _ in $(seq 100); do visible_windows | grep -qx "$delete_box" || break; sleep 0.05; done
    [ -e "$work/pick/victim.sh" ] || fail "answering No deleted the file"
    # A program already in the list: the information box says so.
    xdotool windowactivate --sync "$files" 2>/dev/null || true
    xdotool key --clearmodifiers alt+n ctrl+a
    xdotool type --delay 20 "$app/marker.sh"
    xdotool key --clearmodifiers Return
    info=$(wait_for_window is_information_box) || fail "adding a listed program again showed no information box"
    check_caption "$info" "$information_caption" "information box"
    shoot "$info" information_box
    xdotool windowactivate --sync "$info" 2>/dev/null || true
    xdotool key --clearmodifiers Return
    for _ in $(seq 100); do visible_windows | grep -qx "$info" || break; sleep 0.05; done
    # Cancel (Button4): nothing is stored.
    xdotool mousemove --window "$dialog" 342 276 click 1
    wait_for_exit 8
    [ "$(cat "$app/zolt.INI")" = "$settings_before" ] || fail "cancel changed the settings file"
    echo "file dialog '$files_caption' in Japanese; information box '$information_caption'; cancel stored nothing"
    ;;
stacking)
    wid=$(wait_for_window is_main_window) || fail "no 354x93 window appeared"
    # Not before the marker's window exists (it opens the pipe only then).
    timeout 10 bash -c 'echo go >"$1"' _ "$app/go" || fail "the started program's window never waited to map"
    for _ in $(seq 200); do
        grep -q mapped "$app/marker.out" 2>/dev/null && break
        sleep 0.02
    done
    grep -q mapped "$app/marker.out" || fail "the started program's window did not show"
    marker_window=$(xdotool search --name '^zolt-marker$' 2>/dev/null | head -n1) || true
    [ -n "$marker_window" ] || fail "the started program's window is not found"
    # Checked as long as the main window shows, to the end of its 2.5 s.
    checks=0
    while xwininfo -id "$wid" 2>/dev/null | grep -q IsViewable; do
        upper=$(stacking_index "$wid") lower=$(stacking_index "$marker_window")
        # Gone between the two reads: the window closed, which ends the loop.
        [ -n "$upper" ] || break
        [ "$upper" -gt "${lower:-0}" ] || {
            import -window root "$out_dir/stacking_wrong.png" || true
            fail "the started program's window covers the main window"
        }
        if [ "$checks" -eq 0 ]; then
            shoot "$wid" stacking
        fi
        checks=$((checks + 1))
        sleep 0.1
    done
    [ "$checks" -gt 0 ] || fail "the main window closed before the started program's window showed"
    wait_for_exit 8
    echo "the main window stayed above the started program's window ($checks checks)"
    ;;
longpath)
    wid=$(wait_for_window is_main_window) || fail "no 354x93 window appeared"
    wait_for_exit 8
    [ ! -e "$work/decoy.ran" ] || fail "the list at the cut name $cut was used"
    [ -f "$work/marker.ran" ] || fail "the marker listed beside the program did not run"
    [ "$(cat "$app/zolt.INI")" = "$settings_before" ] || fail "the list beside the program changed"
    echo "program at a $((${#app} + 5))-byte path: its own list was used"
    ;;
focus)
    wid=$(wait_for_window is_main_window) || fail "no 354x93 window appeared"
    hints=$("$probe" hints "$wid") || fail "the main window closed before it was checked"
    # No user time either: one of 0 would make mutter announce the window.
    grep -qx 'input 0' <<<"$hints" && ! grep -q WM_TAKE_FOCUS <<<"$hints" &&
        grep -qx 'user-time unset' <<<"$hints" || fail "the main window asks for the focus: $hints"
    # Typed while the window shows, at whatever has the keyboard.
    xdotool type --delay 10 typed-meanwhile
    xdotool key Return
    for _ in $(seq 100); do
        grep -qx typed-meanwhile "$work/typed" 2>/dev/null && break
        sleep 0.02
    done
    grep -qx typed-meanwhile "$work/typed" 2>/dev/null ||
        fail "what was typed while the window showed did not reach the terminal: '$(cat "$work/typed")'"
    # The watch's first three lines are its start; any further line is a change.
    moved=$(tail -n +4 "$work/focus")
    [ -z "$moved" ] || fail "the focus moved while the window showed: $moved"
    shoot "$wid" focus
    dialog=$(open_properties "$wid")
    for _ in $(seq 100); do
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$dialog" ] && break
        sleep 0.05
    done
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$dialog" ] ||
        fail "the dialog did not take the focus (it is at $(xdotool getwindowfocus 2>/dev/null))"
    # Cancel (Button4).
    xdotool mousemove --window "$dialog" 342 276 click 1
    wait_for_exit 8
    echo "the window took no focus, the terminal got what was typed; the dialog took the focus"
    ;;
keys)
    dialog=$(wait_for_window is_dialog) || fail "zolt --edit opened no properties dialog"
    desktop_wait_keyboard "$dialog" dialog
    cp "$app/marker.sh" "$work/pick/other.sh"
    # Types into the file dialog once it has the keyboard, then Return.
    add_by_keys() { # name typed, what it is
        local files
        xdotool key --clearmodifiers alt+a
        files=$(wait_for_window is_file_dialog) || fail "Alt+A opened no file dialog ($2)"
        desktop_wait_keyboard "$files" "file dialog ($2)"
        # The folder read, which may rewrite the name box.
        sleep 0.5
        shoot "$files" "keys_$2"
        xdotool type --delay 20 "$1"
        xdotool key --clearmodifiers Return
        for _ in $(seq 100); do visible_windows | grep -qx "$files" || break; sleep 0.05; done
        ! visible_windows | grep -qx "$files" || fail "the file dialog did not take '$1' ($2)"
        desktop_wait_keyboard "$dialog" "dialog after the file dialog ($2)"
    }
    add_by_keys victim.sh first_add
    # Typed over the name the second add starts with; appended it would name
    # no file ("victim.shother.sh") and the file dialog would stay open.
    add_by_keys other.sh second_add
    # From the list, which has had the focus all along, past the path box,
    # the add button and the greyed-out delete button to OK.
    xdotool key --clearmodifiers Tab Tab Tab
    sleep 0.2
    shoot "$dialog" keys_ok_focused
    xdotool key --clearmodifiers Return
    wait_for_exit 8
    expected=$(printf '[ItemCount]\nCount=3\n[Item]\nFile0=%s\nFile1=%s\nFile2=%s' \
        "$app/marker.sh" "$work/pick/other.sh" "$work/pick/victim.sh")
    [ "$(cat "$app/zolt.INI")" = "$expected" ] ||
        fail "after the keyboard's adds and OK the settings file reads: $(cat "$app/zolt.INI")"
    check_no_message_window
    [ ! -e "$app/marker.ran" ] || fail "zolt --edit started a program"
    echo "the dialog by keys alone: Alt+A twice (the second typed over the name), Tab to OK, Enter stored both"
    ;;
atspi)
    message="marker.shを起動してみました。"
    # One reader, in one go: the main window shows for 2.5 s until the press.
    /usr/bin/python3 "$(dirname "$(realpath "$0")")/atspi.py" "$zolt_pid" "wait:$message" dump \
        "press:プロパティを開く" "wait:$properties_caption" dump "size:ファイル名のみ表示" \
        "size:フルパス表示" >"$out_dir/atspi.txt" ||
        fail "the screen reader's steps failed: $(cat "$out_dir/atspi.txt")"
    # The first dump ends where the second begins (its application line).
    main_tree=$(awk '/^application/ { n++ } n == 1' "$out_dir/atspi.txt")
    both_trees=$(awk '/^application/ { n++ } n == 2' "$out_dir/atspi.txt")
    has() { grep -qF -- "$2" <<<"$1" || fail "the tree lacks '$2': $(cat "$out_dir/atspi.txt")"; }
    has "$main_tree" "  notification | $message |"
    has "$main_tree" "push button | プロパティを開く | Press"
    [ "$(grep -cF 'label | Zolt. |' <<<"$main_tree")" -eq 1 ] ||
        fail "the main window's logo is read $(grep -cF 'label | Zolt. |' <<<"$main_tree") times"
    has "$both_trees" "  dialog | $properties_caption |"
    has "$both_trees" "list | 実行ファイルの一覧 |"
    has "$both_trees" "text | 選択した実行ファイルのフルパス |"
    # Each mode button's whole box, as laid out.
    has "$(cat "$out_dir/atspi.txt")" "size ファイル名のみ表示 125 17"
    has "$(cat "$out_dir/atspi.txt")" "size フルパス表示 109 13"
    [ "$(grep -cF 'label | Zolt. |' <<<"$both_trees")" -eq 2 ] ||
        fail "the logo is read $(grep -cF 'label | Zolt. |' <<<"$both_trees") times in two windows"
    /usr/bin/python3 "$(dirname "$(realpath "$0")")/atspi.py" "$zolt_pid" "press:キャンセル" ||
        fail "the dialog's cancel button could not be pressed"
    wait_for_exit 8
    [ "$(cat "$app/zolt.INI")" = "$settings_before" ] || fail "cancel changed the settings file"
    echo "read through AT-SPI: the notification, the panel's press, both trees named; cancel pressed"
    ;;
edit)
    dialog=$(wait_for_window is_dialog) || fail "zolt --edit opened no properties dialog"
    check_caption "$dialog" "$properties_caption" "properties dialog"
    read -r x y w h < <(geometry_of "$dialog")
    [ "$w $h" = "394 299" ] || fail "the dialog is ${w}x${h}, not 394x299"
    check_centred_frame "$dialog" "properties dialog"
    # Opened on purpose: it takes the keyboard.
    for _ in $(seq 40); do [ "$(xdotool getactivewindow 2>/dev/null)" = "$dialog" ] && break; sleep 0.05; done
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$dialog" ] || fail "the dialog is not the active window"
    shoot "$dialog" edit_dialog
    # Past the 2.5 s of a message window: the dialog stands alone.
    sleep 3
    kill -0 "$zolt_pid" 2>/dev/null || fail "the program ended while the dialog was open"
    [ "$(visible_windows)" = "$dialog" ] || fail "windows besides the dialog: $(visible_windows | tr '\n' ' ')"
    check_no_message_window
    [ ! -e "$app/marker.ran" ] || fail "zolt --edit started a program"
    # OK (Button3).
    xdotool mousemove --window "$dialog" 238 276 click 1
    wait_for_exit 8
    expected=$(printf '[ItemCount]\nCount=3\n[Item]\nFile0=%s\nFile1=%s\nFile2=%s\nFile3=%s\nFile4=%s' \
        "$app/alpha.sh" "$app/marker.sh" "$app/zeta.sh" "$app/marker.sh" "$app/zeta.sh")
    [ "$(cat "$app/zolt.INI")" = "$expected" ] ||
        fail "after OK the settings file reads: $(cat "$app/zolt.INI")"
    check_no_message_window
    [ ! -e "$app/marker.ran" ] || fail "zolt --edit started a program"
    echo "zolt --edit: the dialog alone, centred and active; nothing started; OK wrote the sorted list and ended the program"
    ;;
edit_untrusted)
    dialog=$(wait_for_window is_dialog) || fail "zolt --edit opened no properties dialog"
    shoot "$dialog" edit_untrusted_dialog
    refused_ok "$dialog" edit_untrusted_error_box "a list others may write"
    # Cancel (Button4).
    xdotool mousemove --window "$dialog" 342 276 click 1
    wait_for_exit 8
    cmp -s "$work/list.before" "$app/zolt.INI" || fail "the list others may write was changed"
    check_no_message_window
    [ ! -e "$app/marker.ran" ] || fail "zolt --edit started a program"
    echo "zolt --edit over a list others may write: OK refused with the error box, Cancel ended; the list stayed"
    ;;
*) fail "unknown case $case_name" ;;
esac
crop_shots
