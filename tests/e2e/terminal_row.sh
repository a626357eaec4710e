#!/usr/bin/env bash
# One row of the terminal table (terminals.sh): one terminal as
# x-terminal-emulator, on a private Xvfb display with openbox and its own D-Bus
# session, given the recording program by the real binary, first cold, then
# with a window of that terminal already open.
#
#   terminal_row.sh TERMINAL APP_DIR RECORDER WORK SCREENSHOT
#
# Runs as the first process of a private PID namespace, so everything the
# terminal leaves behind ends with it. APP_DIR holds zolt, its window module and zolt-exec.
# Exits 0 when every case passed, 77 when the terminal cannot start on the
# test display (the reason on standard error), anything else on a failure.
#
# Cases, each cold and warm:
#   whole  the entry is a whole path holding blanks, quotes, $(...), "=", "'"
#          and a byte that is not UTF-8: started with no arguments
#   words  a quoted path (no quote can be written inside one) and arguments
#          that look like options, shell syntax, variables and globs
# and once, before the others: files the user may not execute (an ELF program
# and a script), which must start nothing, reach no terminal and say so in
# the error box.
# Each recorded argv must equal the stored vector byte for byte, standard
# input must be a terminal, no shell may be the recorder's ancestor below the
# binary, and nothing a $(...) would make may exist.
set -euo pipefail
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

terminal=$1
app_source=$2
recorder=$3
work=$4
screenshot=$5

# shellcheck source=desktop.sh
source "$(dirname "$(realpath "$0")")/desktop.sh"

cleanup() {
    desktop_cleanup
}
trap cleanup EXIT

mkdir -p "$work"/{home,run,bin,app,noexec}
chmod 700 "$work/run"
desktop_copy_zolt "$app_source/zolt" "$work/app"
ln -s "$terminal" "$work/bin/x-terminal-emulator"

desktop_start_x "$work"
desktop_start_openbox

# The environment of a user's session, and nothing of the test runner's.
session=(env -i "HOME=$work/home" "XDG_RUNTIME_DIR=$work/run" "DISPLAY=$DISPLAY" "LANG=C.UTF-8"
    "PATH=$work/bin:/usr/local/bin:/usr/bin:/bin" "SHELL=/bin/bash" "USER=root" "LOGNAME=root")
# A session bus of this row's own: terminals that hand a start to a running
# instance find only this row's instance. The services it starts get the
# session's environment, so none of them writes in the runner's home, which
# the other rows share.
desktop_start_bus "$work" "${session[@]}"
session+=("DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS")
# koi8rxterm runs xterm in the KOI8-R form of the user's locale, and refuses
# to start where that locale was never generated: give it one.
if [ "$(basename "$terminal")" = koi8rxterm ]; then
    mkdir -p "$work/locales"
    localedef -i ru_RU -f KOI8-R "$work/locales/ru_RU.KOI8-R" >/dev/null 2>&1 ||
        [ -e "$work/locales/ru_RU.KOI8-R/LC_CTYPE" ] || fail "could not build ru_RU.KOI8-R"
    session+=("LOCPATH=$work/locales")
fi

# Where a $(touch ...) in a path or argument would make its file: the shell's
# folder (the home, the binary's folder, "/") or the work folder.
made=zolt-made-$$
made_files() {
    find "$work" "$work/home" -name "$made*" 2>/dev/null
    ls -d "/$made"* "$PWD/$made"* 2>/dev/null || true
}

# The recording program at each path, and the vectors its cases must record.
whole_dir="$work/it's \"q\" \$(touch $made-whole) k=v "$'\xff'
words_dir="$work/my tools \$(touch $made-words) k=v "$'\xfe'
mkdir -p "$whole_dir" "$words_dir"
cp "$recorder" "$whole_dir/-e rec"
cp "$recorder" "$words_dir/rec --help"
whole_entry="$whole_dir/-e rec"
whole_argv=("$whole_entry")
# The settings reader strips quotes around a whole value: the entry ends in a
# bare word.
words_entry="\"$words_dir/rec --help\" \"x y\" \$(touch $work/$made-arg) \"q\" a;b --help -e \"\" 0 -- it's \$HOME * "$'\xff'" -x"
words_argv=("$words_dir/rec --help" "x y" "\$(touch" "$work/$made-arg)" q "a;b" --help -e "" 0 --
    "it's" "\$HOME" "*" $'\xff' -x)

# Files the user may not execute: neither may run, with or without a terminal.
cp "$recorder" "$work/noexec/rec"
printf '#!/bin/sh\ntouch %s\n' "$work/$made-noexec" >"$work/noexec/run.sh"
chmod 644 "$work/noexec/rec" "$work/noexec/run.sh"

write_list() { # folder entry
    printf '[ItemCount]\nCount=1\n[Item]\nFile0=%s\n' "$2" >"$1/zolt.INI"
}

# Starts the binary in folder $1 with the session's environment; prints its pid.
start_zolt() {
    (cd "$work/home" && exec "${session[@]}" "$1/zolt" >>"$work/zolt.log" 2>&1) &
    echo $!
}

shells='^(sh|dash|bash|zsh|fish|ksh|mksh|tcsh|csh|busybox)$'

# What a start leaves running. This row is its PID namespace's first process,
# so every process listed is the row's: its servers, the binary, the
# terminal and whatever the terminal or the bus started for it. Builtins
# only, so that the scan itself adds no process.
live=()
live_pids() {
    local stat rest
    live=()
    for stat in /proc/[0-9]*/stat; do
        read -r rest 2>/dev/null <"$stat" || continue
        # A zombie has ended. The state follows the name's last ")".
        rest=${rest##*) }
        [ "${rest:0:1}" = Z ] || live+=("${stat//[^0-9]/}")
    done
}
before=()
take_snapshot() {
    live_pids
    before=("${live[@]}")
}
# True while a process that was not there at the snapshot runs, besides the
# pids given.
started_running() {
    local pid
    live_pids
    for pid in "${live[@]}"; do
        [[ " ${before[*]} $* " == *" $pid "* ]] || return 0
    done
    return 1
}
# Ends everything started since the snapshot, so that the next start is cold:
# a terminal that serves later starts from its first process, once its last
# window has closed, takes a start handed to it and exits without running it
# (lxterminal), and a bus service has no window to wait for.
end_started() {
    local pid
    live_pids
    for pid in "${live[@]}"; do
        [[ " ${before[*]} " == *" $pid "* ]] || kill -KILL "$pid" 2>/dev/null || true
    done
    for _ in $(seq 100); do started_running || return 0; sleep 0.05; done
    fail "what the last start left would not end"
}

# Runs one case: $1 its name, $2 the recorder's folder, $3 the entry, then the
# expected argv. Fails the row unless the record matches. With give_up set,
# the wait ends as soon as the binary has made its start (its window shows,
# or it has ended) and nothing started since the snapshot runs: the terminal
# gave up.
give_up=""
run_case() {
    local name=$1 dir=$2 entry=$3 zolt_pid pid exe seen
    shift 3
    rm -f "$dir/argv" "$dir/info"
    write_list "$work/app" "$entry"
    zolt_pid=$(start_zolt "$work/app")
    for _ in $(seq 600); do
        [ -f "$dir/argv" ] && break
        if [ -n "$give_up" ] && { ! kill -0 "$zolt_pid" 2>/dev/null ||
            [ -n "$(xdotool search --onlyvisible --pid "$zolt_pid" 2>/dev/null)" ]; } &&
            ! started_running "$zolt_pid"; then
            break
        fi
        sleep 0.05
    done
    kill -KILL "$zolt_pid" 2>/dev/null || true
    [ -f "$dir/argv" ] || return 1
    printf '%s\0' "$@" >"$work/expected"
    cmp -s "$work/expected" "$dir/argv" ||
        fail "$name: recorded argv differs: $(od -c "$dir/argv" | head -20)"
    grep -qx 'stdin-tty 1' "$dir/info" ||
        fail "$name: standard input is no terminal: $(grep '^stdin ' "$dir/info")"
    # Ancestors below the binary (cold) or below this namespace's first
    # process (a running instance or a D-Bus service): none may be a shell.
    while read -r _ pid exe; do
        if [ "$pid" = "$zolt_pid" ] || [ "$pid" = 1 ]; then
            break
        fi
        seen=$(basename "$exe")
        if [[ "$seen" =~ $shells ]]; then
            fail "$name: a shell ($exe) started the program: $(cat "$dir/info")"
        fi
    done < <(grep '^ancestor ' "$dir/info")
    echo "$name: exact ($SECONDS s)"
}

# The terminal's own windows on this display: openbox lists every client.
# On a loaded machine it was seen to go on listing a window that no longer
# existed, its program gone: such a window is no window.
windows() {
    local wid
    for wid in $(xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*'); do
        if xwininfo -id "$wid" >/dev/null 2>&1; then echo "$wid"; fi
    done
}
client_count() {
    windows | wc -l
}
# Each window, for a failure's message: its class, name and owner.
clients() {
    local wid
    for wid in $(windows); do
        echo "$wid $(xprop -id "$wid" WM_CLASS _NET_WM_NAME _NET_WM_PID 2>/dev/null | tr '\n' ' ')"
    done
}

# Waits up to 30 s until no window has been listed for a whole second: a
# terminal may map its window only after its program has run and ended
# (qterminal), so one look at an empty list proves nothing. A bound, not a
# timing: on a loaded machine a terminal can take several seconds to notice
# its program ended.
no_windows_left() {
    local quiet=0
    for _ in $(seq 300); do
        if [ "$(client_count)" -eq 0 ]; then
            quiet=$((quiet + 1))
            [ "$quiet" -ge 10 ] && return 0
        else
            quiet=0
        fi
        sleep 0.1
    done
    return 1
}

# Files the user may not execute first, started together.
noexec_pids=()
for entry in "$work/noexec/rec" "$work/noexec/run.sh"; do
    mkdir -p "$work/app-$(basename "$entry")"
    desktop_copy_zolt "$work/app/zolt" "$work/app-$(basename "$entry")"
    write_list "$work/app-$(basename "$entry")" "$entry"
    noexec_pids+=("$(start_zolt "$work/app-$(basename "$entry")")")
done

# Each shows its error box and starts nothing. The boxes wait for a click, so
# they are closed here: the cases below count the terminal's windows alone.
for pid in "${noexec_pids[@]}"; do
    for _ in $(seq 300); do
        [ -n "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null)" ] && break
        kill -0 "$pid" 2>/dev/null ||
            fail "a start over a file the user may not execute ended without its error box"
        sleep 0.1
    done
    [ -n "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null)" ] ||
        fail "zolt over a file the user may not execute showed no error box within 30 s"
    kill -KILL "$pid" 2>/dev/null || true
done
no_windows_left || fail "a window stayed open after the error boxes closed: $(clients)"

# A terminal that cannot run here (one for Wayland alone, such as foot) ends
# at once: then the first case and the probe stop waiting.
take_snapshot
give_up=1
if ! run_case "cold whole" "$whole_dir" "$whole_entry" "${whole_argv[@]}"; then
    # Either the terminal cannot start here, or it lost the command.
    take_snapshot
    (cd "$work/home" && exec "${session[@]}" "$work/bin/x-terminal-emulator" >"$work/probe.log" 2>&1) &
    for _ in $(seq 200); do
        [ "$(client_count)" -ge 1 ] && break
        started_running || break
        sleep 0.1
    done
    if [ "$(client_count)" -lt 1 ]; then
        echo "SKIP: $terminal opens no window on the test display: $(tail -n 3 "$work/probe.log" | tr '\n' ' ')" >&2
        exit 77
    fi
    fail "cold whole: the recording program did not run within 30 s: $(tail -n 5 "$work/zolt.log")"
fi
give_up=""
# Cold again: the windows of the case before close as its program ended, and
# what the terminal left running ends.
no_windows_left || fail "a window stayed open after its program ended: $(clients)"
end_started
run_case "cold words" "$words_dir" "$words_entry" "${words_argv[@]}" ||
    fail "cold words: the recording program did not run within 30 s"

# A window of the terminal open already: the start may go to that instance.
# The windows of the cold cases close first, as their programs have ended,
# and the instance that served them ends.
no_windows_left || fail "a window stayed open after its program ended: $(clients)"
end_started
(cd "$work/home" && exec "${session[@]}" "$work/bin/x-terminal-emulator" >"$work/open.log" 2>&1) &
for _ in $(seq 300); do [ "$(client_count)" -ge 1 ] && break; sleep 0.1; done
[ "$(client_count)" -ge 1 ] || fail "no window of $terminal opened: $(tail -n 5 "$work/open.log")"
open_windows=$(client_count)
run_case "warm whole" "$whole_dir" "$whole_entry" "${whole_argv[@]}" ||
    fail "warm whole: the recording program did not run within 30 s"
run_case "warm words" "$words_dir" "$words_entry" "${words_argv[@]}" ||
    fail "warm words: the recording program did not run within 30 s"
# The started programs' windows close as they end; the one opened before stays.
for _ in $(seq 300); do [ "$(client_count)" -le "$open_windows" ] && break; sleep 0.1; done
[ "$(client_count)" -ge "$open_windows" ] || fail "the window open before was closed"
import -window root "$screenshot" 2>/dev/null || true

[ ! -e "$work/noexec/argv" ] || fail "a program the user may not execute ran: $(cat "$work/noexec/info")"
[ -z "$(made_files)" ] || fail "a \$(...) or a shell ran: $(made_files)"
echo "PASS: $terminal"
