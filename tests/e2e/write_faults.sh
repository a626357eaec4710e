#!/usr/bin/env bash
# End-to-end: the dialog's OK through the real binary while the kernel
# refuses, or a signal arrives at, one of the write's system calls (strace
# attaches to the program just before OK and injects the fault). The list is
# then exactly the old one or exactly the new one, the program says which it
# is, and what a killed writer leaves is cleaned up by the next OK.
#
#   write_faults.sh ZOLT_BINARY X_PROBE TITLE [ROW]
#   write_faults.sh --rows
#
# Two ways of writing: "replace" (the folder takes a new file: a temporary
# file takes the list's place) and "inplace" (the user may write the list
# but not its folder: the list is rewritten in place, its old bytes kept
# aside in the user's state folder first), each run as the user 65534.
# Outcomes: "refused" (the error box; the list as it was), "killed" (the
# program dies; the list as it was; the next OK stores the new list and
# leaves no temporary file behind), "finished" (a termination signal waits
# for the write: the new list, whole, and the program ended by the signal).
# Each row starts its own Xvfb and openbox. Needs root (strace attaches to
# another user's process); skips only where that user cannot reach a
# folder in the system's temporary folder.
set -euo pipefail
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

# name | way | what strace injects (a count, or "list:K": the K-th write of the
# list itself) | outcome
rows=(
    "replace_write_eio|replace|pwrite64:error=EIO:when=1|refused"
    "replace_write_enospc|replace|pwrite64:error=ENOSPC:when=1|refused"
    "replace_exchange_eio|replace|renameat2:error=EIO:when=1|refused"
    "replace_killed_writing|replace|pwrite64:signal=SIGKILL:when=1|killed"
    "replace_terminated_writing|replace|pwrite64:signal=SIGTERM:when=1|finished"
    "inplace_write_eio|inplace|list:1:error=EIO|refused"
    "inplace_killed_partway|inplace|list:2:signal=SIGKILL|killed"
    "inplace_terminated_partway|inplace|list:2:signal=SIGTERM|finished"
)
if [ "${1:-}" = --rows ]; then
    printf '%s\n' "${rows[@]%%|*}"
    exit 0
fi
[ $# -eq 3 ] || [ $# -eq 4 ] || {
    echo "usage: $0 ZOLT_BINARY X_PROBE TITLE [ROW]" >&2
    exit 2
}
zolt_bin=$(realpath "$1")
probe=$(realpath "$2")
title=$3
if [ $# -eq 4 ]; then
    chosen=()
    for row in "${rows[@]}"; do [ "${row%%|*}" = "$4" ] && chosen+=("$row"); done
    [ ${#chosen[@]} -eq 1 ] || {
        echo "no row $4 in the write fault table" >&2
        exit 2
    }
    rows=("${chosen[@]}")
fi

# shellcheck source=desktop.sh
source "$(dirname "$(realpath "$0")")/desktop.sh"
[ "$(id -u)" -eq 0 ] || fail "needs root to attach strace to the user's program"
command -v strace >/dev/null || fail "no strace to inject faults with"
user=65534

work=$(mktemp -d)
chmod 0755 "$work"
zolt_pid=""
cleanup() {
    [ -z "$zolt_pid" ] || desktop_kill_child KILL "$zolt_pid"
    desktop_cleanup
    rm -rf "$work"
}
trap cleanup EXIT
# A system that keeps the user out of the work folder (a "/" only root may
# enter, as in some build chroots) cannot host the user's writes.
if ! setpriv --reuid="$user" --regid="$user" --clear-groups test -x "$work" 2>/dev/null; then
    echo "SKIP: user $user cannot reach $work"
    exit 77
fi
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
export LANG=C.UTF-8
desktop_start_x "$work"
desktop_start_openbox

# A list of 6,000 entries (about 150 KB), so that the in-place rewrite takes
# several writes of the list and a fault can fall in the middle.
old_list() {
    printf '[ItemCount]\nCount=6000\n[Item]\n'
    for i in $(seq 0 5999); do printf 'File%d=/opt/tools/tool-%05d\n' "$i" "$i"; done
}

# Starts "zolt --edit" as the user in folder $1 (working folder $work);
# sets zolt_pid and dialog (its window).
start_dialog() {
    local folder=$1 window=""
    (cd "$work" && exec env -i DISPLAY="$DISPLAY" PATH=/usr/bin:/bin LANG=C.UTF-8 \
        HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
        ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS} ${LSAN_OPTIONS:+LSAN_OPTIONS=$LSAN_OPTIONS} \
        setpriv --reuid="$user" --regid="$user" --clear-groups "$folder/zolt" --edit) \
        >>"$work/zolt.log" 2>&1 &
    zolt_pid=$!
    for _ in $(seq 300); do
        window=$(xdotool search --onlyvisible --pid "$zolt_pid" 2>/dev/null | head -n1) || true
        [ -n "$window" ] && break
        kill -0 "$zolt_pid" 2>/dev/null || fail "the program ended before its dialog showed"
        sleep 0.05
    done
    [ -n "$window" ] || fail "the dialog did not show"
    dialog=$window
    desktop_wait_keyboard "$dialog" dialog
}
# Removes the dialog's first entry (a row clicked, then Alt+D).
delete_first() {
    xdotool mousemove --window "$1" 60 22 click 1
    sleep 0.2
    xdotool key --clearmodifiers alt+d
    sleep 0.2
}
press_ok() { xdotool mousemove --window "$1" 238 276 click 1; }
press_cancel() { xdotool mousemove --window "$1" 342 276 click 1; }
wait_exit() { # what the wait is for
    for _ in $(seq 200); do
        kill -0 "$zolt_pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$zolt_pid" 2>/dev/null && fail "$1: the program did not end"
    { wait "$zolt_pid"; } 2>/dev/null || true
    zolt_pid=""
}
# The error box over the dialog: a window of the program's with its title
# that is not the dialog.
wait_box() { # dialog
    local window
    for _ in $(seq 200); do
        for window in $(xdotool search --onlyvisible --pid "$zolt_pid" 2>/dev/null); do
            [ "$window" != "$1" ] && "$probe" name "$window" 2>/dev/null | grep -qF "$title" &&
                { echo "$window"; return 0; }
        done
        sleep 0.05
    done
    return 1
}
temporaries() { find "$1" -mindepth 1 -maxdepth 1 -name '.zolt.INI.*.tmp' -printf '%f\n'; }
records() { (cd "$work/home/.local/state/zolt" 2>/dev/null && ls -A || true); }

for row in "${rows[@]}"; do
    IFS='|' read -r name way inject outcome <<<"$row"
    rm -rf "$work/app" "$work/home" "$work/run"
    mkdir -m 0755 "$work/app"
    mkdir -m 0700 "$work/home" "$work/run"
    chown "$user:$user" "$work/home" "$work/run"
    desktop_copy_zolt "$zolt_bin" "$work/app"
    old_list >"$work/app/zolt.INI"
    chmod 0644 "$work/app/zolt.INI"
    chown "$user:$user" "$work/app/zolt.INI"
    # replace: the user's own folder; inplace: root's, which the user may
    # not write, holding the user's list.
    [ "$way" = replace ] && chown "$user:$user" "$work/app"
    cp "$work/app/zolt.INI" "$work/old"

    # What OK stores without a fault, for comparing.
    start_dialog "$work/app"
    delete_first "$dialog"
    cp "$work/app/zolt.INI" "$work/kept"
    if [[ $inject == list:* ]]; then
        # Which write is the K-th of the list itself: a dry OK counts them.
        strace -f -qq -p "$zolt_pid" -e trace=openat,pwrite64 -o "$work/dry" &
        strace_pid=$!
        sleep 0.5
    fi
    press_ok "$dialog"
    wait_exit "$name: a plain OK"
    cp "$work/app/zolt.INI" "$work/new"
    cmp -s "$work/old" "$work/new" && fail "$name: a plain OK changed nothing"
    if [[ $inject == list:* ]]; then
        wait "$strace_pid" 2>/dev/null || true
        k=${inject#list:}
        what=${k#*:}
        k=${k%%:*}
        # The list is the file opened for writing by its own name.
        fd=$(sed -n 's/.*openat([0-9]*, "zolt\.INI", O_RDWR.*) = \([0-9]*\)$/\1/p' "$work/dry" | head -n1)
        [ -n "$fd" ] || fail "$name: the dry OK opened no list to write in place"
        n=$(grep -E 'pwrite64\(' "$work/dry" | awk -v fd="$fd" -v k="$k" '
            { count++ } index($0, "pwrite64(" fd ",") { if (++seen == k) { print count; exit } }')
        [ -n "$n" ] || fail "$name: the list took fewer than $k writes"
        inject="pwrite64:$what:when=$n"
    fi
    # Back to the old list, and the fault.
    cp "$work/old" "$work/app/zolt.INI"
    chown "$user:$user" "$work/app/zolt.INI"
    rm -rf "$work/home/.local"
    start_dialog "$work/app"
    delete_first "$dialog"
    strace -f -qq -p "$zolt_pid" -e trace="${inject%%:*}" -e inject="$inject" -o /dev/null &
    strace_pid=$!
    sleep 0.5
    press_ok "$dialog"
    case "$outcome" in
    refused)
        box=$(wait_box "$dialog") || fail "$name: no error box after OK"
        xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box"
        xdotool key --clearmodifiers Return
        sleep 0.3
        kill -0 "$zolt_pid" 2>/dev/null || fail "$name: the dialog closed after a refused OK"
        press_cancel "$dialog"
        wait_exit "$name: Cancel"
        cmp -s "$work/old" "$work/app/zolt.INI" || fail "$name: the list changed"
        [ -z "$(temporaries "$work/app")" ] || fail "$name: left $(temporaries "$work/app")"
        [ -z "$(records)" ] || fail "$name: left the record $(records)"
        ;;
    killed | finished)
        wait_exit "$name: the signal"
        if [ "$outcome" = finished ]; then
            cmp -s "$work/new" "$work/app/zolt.INI" || fail "$name: the list is not the new one"
            [ -z "$(temporaries "$work/app")" ] || fail "$name: left $(temporaries "$work/app")"
        else
            # The kill fell inside the write: the temporary file is left
            # behind, or the list is half rewritten.
            if [ "$way" = replace ]; then
                [ -n "$(temporaries "$work/app")" ] || fail "$name: the kill left no temporary file"
                cmp -s "$work/old" "$work/app/zolt.INI" || fail "$name: the kill changed the list"
            else
                cmp -s "$work/old" "$work/app/zolt.INI" && fail "$name: the kill fell before the write"
                [ -n "$(records)" ] || fail "$name: the kill left no record of the old list"
            fi
            # Whatever the kill left, the next use reads the old list whole:
            # a dialog opened on it, and an OK that stores over it.
            start_dialog "$work/app"
            cmp -s "$work/old" "$work/app/zolt.INI" || fail "$name: the list is torn after the kill"
            delete_first "$dialog"
            press_ok "$dialog"
            wait_exit "$name: the next OK"
            cmp -s "$work/new" "$work/app/zolt.INI" || fail "$name: the next OK stored no new list"
            [ -z "$(temporaries "$work/app")" ] ||
                fail "$name: the next OK left $(temporaries "$work/app")"
        fi
        [ -z "$(records)" ] || fail "$name: left the record $(records)"
        ;;
    *) fail "$name: unknown outcome $outcome" ;;
    esac
    wait "$strace_pid" 2>/dev/null || true
    echo "PASS: $name: $outcome"
done
