#!/usr/bin/env bash
# End-to-end: the real binary where no display can show its window. It starts
# nothing, writes nothing, prints one line on standard error that names the
# display, and ends with status 1: no abort, no core. So does "zolt --edit",
# whose dialog needs the display as much.
#
#   no_display.sh ZOLT_BINARY CASE
#
# CASE "unset": neither DISPLAY nor WAYLAND_DISPLAY is set.
# CASE "empty": both are set, to nothing.
# CASE "unreachable": DISPLAY names an X display nobody serves.
# CASE "wayland_only": only WAYLAND_DISPLAY is set, and no compositor listens.
# CASE "forced_offscreen": neither is set, but the user chose Qt's offscreen
# platform, which needs no display: the marker runs and the program ends by
# itself with status 0.
#
# The settings file lists only a marker of the test's own, so whatever goes
# wrong, nothing else can start.
set -euo pipefail
# A command that fails outside a check would otherwise end the test silently.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

[ $# -eq 2 ] || {
    echo "usage: $0 ZOLT_BINARY CASE" >&2
    exit 2
}
zolt_bin=$(realpath "$1")
case_name=$2

# shellcheck source=desktop.sh
source "$(dirname "$(realpath "$0")")/desktop.sh"

work=$(mktemp -d)
zolt_pid=""
cleanup() {
    [ -n "$zolt_pid" ] && kill "$zolt_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

app="$work/app"
mkdir -p "$app" "$work/run"
desktop_copy_zolt "$zolt_bin" "$app"
cat >"$app/marker.sh" <<'MARKER'
#!/bin/sh
echo ran >"$(dirname "$0")/marker.ran"
MARKER
chmod +x "$app/marker.sh"
printf '[ItemCount]\nCount=1\n[Item]\nFile0=%s\n' "$app/marker.sh" >"$app/zolt.INI"
folder_state() { (cd "$app" && find . -printf '%p %s %T@\n' | sort && sha256sum zolt.INI); }
before=$(folder_state)

# An X display number that no local server uses.
free_display() {
    local n
    for n in $(seq 4711 4800); do
        [ -e "/tmp/.X11-unix/X$n" ] || { echo "$n"; return 0; }
    done
    fail "no free display number"
}

environment=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u WAYLAND_SOCKET
    XDG_RUNTIME_DIR="$work/run" PATH="$PATH")
case "$case_name" in
unset) expect='DISPLAY and WAYLAND_DISPLAY are not set' ;;
empty)
    environment+=(DISPLAY= WAYLAND_DISPLAY=)
    expect='DISPLAY and WAYLAND_DISPLAY are not set'
    ;;
unreachable)
    display=":$(free_display)"
    environment+=(DISPLAY="$display")
    expect="cannot reach the X display \"$display\" (DISPLAY)"
    ;;
wayland_only)
    environment+=(WAYLAND_DISPLAY=zolt-test-wayland)
    expect='cannot reach the Wayland display "zolt-test-wayland" (WAYLAND_DISPLAY)'
    ;;
forced_offscreen) environment+=(QT_QPA_PLATFORM=offscreen) ;;
*) fail "unknown case $case_name" ;;
esac

cd "$work"
# Core files, were there any, would land here.
ulimit -c unlimited 2>/dev/null || true
status=0
"${environment[@]}" "$app/zolt" >"$work/out" 2>"$work/err" || status=$?

if [ "$case_name" != forced_offscreen ]; then
    edit_status=0
    "${environment[@]}" "$app/zolt" --edit >"$work/edit.out" 2>"$work/edit.err" || edit_status=$?
    [ "$edit_status" -eq "$status" ] && cmp -s "$work/err" "$work/edit.err" &&
        cmp -s "$work/out" "$work/edit.out" ||
        fail "zolt --edit ended with status $edit_status and '$(cat "$work/edit.err")', zolt with $status and '$(cat "$work/err")'"
fi

if [ "$case_name" = forced_offscreen ]; then
    [ "$status" -eq 0 ] || fail "with QT_QPA_PLATFORM=offscreen the program ended with status $status: $(cat "$work/err")"
    [ -f "$app/marker.ran" ] || fail "with QT_QPA_PLATFORM=offscreen the marker did not run"
    echo "PASS: QT_QPA_PLATFORM=offscreen needs no display: the marker ran"
    exit 0
fi

[ "$status" -eq 1 ] || fail "the program ended with status $status, not 1: $(cat "$work/err")"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "standard error holds not one line: $(cat "$work/err")"
line=$(cat "$work/err")
[[ "$line" == "zolt: no display: "* ]] || fail "the line does not say the display is missing: $line"
[[ "$line" == *"$expect"* ]] || fail "the line does not say '$expect': $line"
[ ! -s "$work/out" ] || fail "standard output holds: $(cat "$work/out")"
# The marker would have had time to run by now, were it started.
sleep 0.5
[ ! -e "$app/marker.ran" ] || fail "the marker was started"
[ "$(folder_state)" = "$before" ] ||
    fail "the program's folder changed"
[ -z "$(find "$work" -maxdepth 1 -name 'core*')" ] || fail "a core file was written"
echo "PASS: $line"
