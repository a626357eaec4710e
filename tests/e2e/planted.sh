#!/usr/bin/env bash
# End-to-end: files another user plants where the program or its window
# toolkit would look never reach it. Two real users: the program runs as
# 65534, the other user is 65533. Needs root to be them; skips (77) without.
#
#   planted.sh ZOLT_BINARY CASE IMAGE_PLUGIN PLATFORM_PLUGIN THEME_PLUGIN
#
# CASE "toolkit": the program, its module, its helper and its list sit in a
# sticky folder open to all, like /tmp, where the other user has put Qt
# plugins (imageformats/, platforms/, platformthemes/) and a qt.conf whose
# paths lead to more of them. The program starts nothing, loads no toolkit
# and says in one line on standard error that it will not run from that
# folder; no planted code runs. The same plugins put by the user into a
# folder of the user's own do run there (Qt reads beside the program), and
# the program shows its window and starts its list's marker.
# CASE "workdir": the list holds a bare name; the program is started from a
# folder open to all, where the other user has put a program of that name and
# a terminal. PATH holds empty and relative entries, and a folder of the other
# user's with terminals, before the user's folder of programs. The user's own
# program runs, nothing of the other user's.
# CASE "xdg": the environment names a folder of the other user's for the
# programs Zolt starts to read: XDG_DATA_HOME, where their D-Bus service for
# the accessibility bus waits for the session bus a terminal starts (none
# runs yet), or XDG_CONFIG_HOME, where the toolkit reads its logging rules.
# The program starts nothing and says in one line which variable; the same
# service of the user's own, in a folder of the user's own, does run when the
# terminal's bus asks for it.
#
# Each plugin announces itself by creating a file named after its kind in
# $ZOLT_TEST_PLANTED_MARKS. Starts a private Xvfb.
set -euo pipefail
# A command that fails outside a check would otherwise end the test silently.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

[ $# -eq 5 ] || {
    echo "usage: $0 ZOLT_BINARY CASE IMAGE_PLUGIN PLATFORM_PLUGIN THEME_PLUGIN" >&2
    exit 2
}
zolt_bin=$(realpath "$1")
case_name=$2
image_plugin=$(realpath "$3")
platform_plugin=$(realpath "$4")
theme_plugin=$(realpath "$5")

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: needs root to run as two users"
    exit 77
fi

# shellcheck source=desktop.sh
source "$(dirname "$(realpath "$0")")/desktop.sh"

user=65534
other=65533
work=$(mktemp -d)
zolt_pid=""
cleanup() {
    [ -z "$zolt_pid" ] || desktop_kill_child KILL "$zolt_pid"
    desktop_cleanup
    rm -rf "$work"
}
trap cleanup EXIT
chmod 0755 "$work"

unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_PLUGIN_PATH QT_QPA_PLATFORM_PLUGIN_PATH
desktop_start_x "$work"

setpriv=$(command -v setpriv) || fail "no setpriv to run as another user"
as() { # uid, command...: the command as that user, groups and all
    local uid=$1
    shift
    "$setpriv" --reuid="$uid" --regid="$uid" --clear-groups "$@"
}
# A system that keeps either user out of the work folder or the system's
# programs (a "/" only root may enter, as in some build chroots) cannot host
# the two users, as the real-tree tables find too.
for uid in "$user" "$other"; do
    if ! as "$uid" test -x "$work" 2>/dev/null; then
        echo "SKIP: user $uid cannot reach $work or run the system's programs"
        exit 77
    fi
done

# Where the plugins and the programs leave their marks: anyone may write it.
marks="$work/marks"
mkdir -m 1777 "$marks"
# The user's portable folder in $1: program, module, helper and a list that
# names a marker of the user's own.
portable() {
    local folder=$1
    desktop_copy_zolt "$zolt_bin" "$folder"
    printf '#!/bin/sh\n: >"%s/listed"\n' "$marks" >"$folder/listed.sh"
    printf '[ItemCount]\nCount=1\n[Item]\nFile0=%s\n' "$folder/listed.sh" >"$folder/zolt.INI"
    chmod 0755 "$folder/zolt" "$folder/zolt-ui.so" "$folder/zolt-exec" "$folder/listed.sh"
    chmod 0644 "$folder/zolt.INI"
    chown "$user:$user" "$folder/zolt" "$folder/zolt-ui.so" "$folder/zolt-exec" \
        "$folder/listed.sh" "$folder/zolt.INI"
}
# Plugins of every kind the toolkit loads at start into folder $1, as user $2.
plugins() {
    local folder=$1 owner=$2 kind
    for kind in imageformats:"$image_plugin" platforms:"$platform_plugin" \
        platformthemes:"$theme_plugin"; do
        as "$owner" mkdir -p "$folder/${kind%%:*}"
        as "$owner" cp "${kind#*:}" "$folder/${kind%%:*}/libplanted.so"
    done
}
# Runs the program in $1 as the user, from working folder $2, with PATH $3
# (no terminal on it: the markers, scripts, start by themselves) and the
# variables that follow; waits up to 20 s for it to end. Standard error goes
# to $work/err.
run_zolt() {
    local status=0 sanitizers=() folder=$1 cwd=$2 path=$3
    shift 3
    # The sanitizer build's settings, which the test command gives every test.
    [ -n "${LSAN_OPTIONS:-}" ] && sanitizers+=(LSAN_OPTIONS="$LSAN_OPTIONS")
    [ -n "${ASAN_OPTIONS:-}" ] && sanitizers+=(ASAN_OPTIONS="$ASAN_OPTIONS")
    (cd "$cwd" && exec env -i DISPLAY="$DISPLAY" PATH="$path" LANG=C.UTF-8 HOME="$work/home" \
        XDG_DATA_HOME="$work/empty" XDG_DATA_DIRS="$work/empty" \
        ZOLT_TEST_PLANTED_MARKS="$marks" "${sanitizers[@]}" "$@" \
        "$setpriv" --reuid="$user" --regid="$user" --clear-groups "$folder/zolt") \
        >"$work/out" 2>"$work/err" &
    zolt_pid=$!
    for _ in $(seq 400); do
        kill -0 "$zolt_pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$zolt_pid" 2>/dev/null && fail "the program still runs after 20 s"
    wait "$zolt_pid" || status=$?
    zolt_pid=""
    return "$status"
}
mkdir -p "$work/home" "$work/empty"
chown "$user:$user" "$work/home"

case "$case_name" in
toolkit)
    shared="$work/shared"
    mkdir -m 1777 "$shared"
    portable "$shared"
    plugins "$shared" "$other"
    # Where the planted qt.conf sends every path Qt reads, plugins included.
    mkdir -m 0755 "$work/other"
    chown "$other:$other" "$work/other"
    prefix="$work/other/prefix"
    as "$other" mkdir -p "$prefix/plugins"
    plugins "$prefix/plugins" "$other"
    printf '[Paths]\nPrefix=%s\nPlugins=%s\n[Platforms]\nXcbArguments=planted\n' \
        "$prefix" "$prefix/plugins" | as "$other" tee "$shared/qt.conf" >/dev/null
    as "$other" cp "$shared/qt.conf" "$shared/qt6.conf"

    status=0
    run_zolt "$shared" "$work" "$work/empty" || status=$?
    # The listed marker would have had time to run by now, were it started.
    sleep 0.5
    [ -z "$(ls -A "$marks")" ] ||
        fail "from the shared folder these ran: $(ls "$marks" | tr '\n' ' ')$(cat "$work/err")"
    [ "$status" -eq 1 ] ||
        fail "from the shared folder the program ended with $status, not 1: $(cat "$work/err")"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "standard error holds not one line: $(cat "$work/err")"
    line=$(cat "$work/err")
    [[ "$line" == "zolt: will not run from $shared: "* ]] ||
        fail "the line does not name the shared folder: $line"
    echo "PASS: $line"

    # The control: the same plugins in the user's own folder are the user's
    # to put there, and Qt loads them.
    own="$work/own"
    mkdir -m 0755 "$own"
    chown "$user:$user" "$own"
    portable "$own"
    plugins "$own" "$user"
    run_zolt "$own" "$work" "$work/empty" ||
        fail "from the user's own folder the program ended with $?: $(cat "$work/err")"
    [ -e "$marks/listed" ] ||
        fail "from the user's own folder the listed marker did not run: $(cat "$work/err")"
    [ -e "$marks/image" ] || fail "the user's own image plugin was not loaded: Qt did not read beside the program"
    echo "PASS: from the user's own folder the window showed and the user's own plugins ran: $(ls "$marks" | tr '\n' ' ')"
    ;;
workdir)
    app="$work/app"
    mkdir -m 0755 "$app"
    chown "$user:$user" "$app"
    portable "$app"
    printf '[ItemCount]\nCount=1\n[Item]\nFile0=zolt-test-tool one\n' >"$app/zolt.INI"
    chown "$user:$user" "$app/zolt.INI"
    # The user's own programs.
    bin="$work/bin"
    mkdir -m 0755 "$bin"
    printf '#!/bin/sh\necho "$@" >"%s/user-tool"\n' "$marks" >"$bin/zolt-test-tool"
    chmod 0755 "$bin/zolt-test-tool"
    chown -R "$user:$user" "$bin"
    # A folder anyone may write, holding the other user's program of that
    # name and terminals; a folder "bin" in it for a relative PATH entry.
    pub="$work/pub"
    mkdir -m 1777 "$pub"
    for name in zolt-test-tool bin/zolt-test-tool x-terminal-emulator bin/x-terminal-emulator \
        gnome-terminal konsole xfce4-terminal xterm; do
        as "$other" mkdir -p "$(dirname "$pub/$name")"
        printf '#!/bin/sh\n: >"%s/planted-%s"\n' "$marks" "${name//\//-}" |
            as "$other" tee "$pub/$name" >/dev/null
        as "$other" chmod 0755 "$pub/$name"
    done

    # A folder of the other user's, named on PATH before the user's own, with
    # terminals only: the user's program is a script, and would start in one.
    theirs="$work/theirs"
    mkdir -m 0755 "$theirs"
    chown "$other:$other" "$theirs"
    for name in x-terminal-emulator gnome-terminal konsole xfce4-terminal xterm; do
        printf '#!/bin/sh\n: >"%s/planted-theirs-%s"\n' "$marks" "$name" |
            as "$other" tee "$theirs/$name" >/dev/null
        as "$other" chmod 0755 "$theirs/$name"
    done

    run_zolt "$app" "$pub" "::.:bin:$theirs:$bin:" ||
        fail "the program ended with $?: $(cat "$work/err")"
    [ "$(cat "$marks/user-tool" 2>/dev/null)" = one ] ||
        fail "the user's own zolt-test-tool did not run with its argument"
    planted=$(cd "$marks" && ls planted-* 2>/dev/null || true)
    [ -z "$planted" ] || fail "the other user's files ran: $planted"
    echo "PASS: PATH's own zolt-test-tool ran; nothing from the working folder or the other user's terminals did"
    ;;
xdg)
    command -v dbus-run-session >/dev/null && command -v dbus-send >/dev/null ||
        fail "no dbus-run-session and dbus-send to start a session bus with"
    app="$work/app"
    mkdir -m 0755 "$app"
    chown "$user:$user" "$app"
    portable "$app"
    # The user's own terminal: it starts a session bus of its own, as a
    # terminal does where none runs, asks it for the accessibility bus, then
    # runs what it was given.
    bin="$work/bin"
    mkdir -m 0755 "$bin"
    printf '#!/bin/sh
dbus-run-session -- dbus-send --session --reply-timeout=1000 --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1
shift
exec "$@"
' \
        >"$bin/x-terminal-emulator"
    chmod 0755 "$bin/x-terminal-emulator"
    chown -R "$user:$user" "$bin"
    # A data folder holding the accessibility bus's service, as owner $2 in
    # folder $1; running, it leaves the mark $3.
    service() {
        local folder=$1 owner=$2 mark=$3
        as "$owner" mkdir -p "$folder/dbus-1/services"
        printf '#!/bin/sh
: >"%s/%s"
sleep 2
' "$marks" "$mark" |
            as "$owner" tee "$folder/a11y-bus" >/dev/null
        as "$owner" chmod 0755 "$folder/a11y-bus"
        printf '[D-BUS Service]
Name=org.a11y.Bus
Exec=%s
' "$folder/a11y-bus" |
            as "$owner" tee "$folder/dbus-1/services/org.a11y.Bus.service" >/dev/null
    }
    mkdir -m 0755 "$work/theirs"
    chown "$other:$other" "$work/theirs"
    service "$work/theirs/data" "$other" planted-a11y
    as "$other" mkdir -p "$work/theirs/config/QtProject"
    printf '[Rules]
*=true
' | as "$other" tee "$work/theirs/config/QtProject/qtlogging.ini" >/dev/null
    for variable in XDG_DATA_HOME=$work/theirs/data XDG_CONFIG_HOME=$work/theirs/config; do
        status=0
        run_zolt "$app" "$work" "$bin:/usr/bin:/bin" "$variable" || status=$?
        sleep 0.5
        [ -z "$(ls -A "$marks")" ] ||
            fail "with $variable these ran: $(ls "$marks" | tr '\n' ' ')$(cat "$work/err")"
        [ "$status" -eq 1 ] || fail "with $variable the program ended with $status: $(cat "$work/err")"
        [ "$(wc -l <"$work/err")" -eq 1 ] || fail "standard error holds not one line: $(cat "$work/err")"
        line=$(cat "$work/err")
        [[ "$line" == "zolt: will not run with $variable: "* ]] ||
            fail "the line does not name $variable: $line"
        echo "PASS: $line"
    done

    # The control: the user's own service, in the user's own data folder, is
    # started by the terminal's session bus: the test would see the other's.
    own="$work/own"
    mkdir -m 0755 "$own"
    chown "$user:$user" "$own"
    service "$own" "$user" own-a11y
    run_zolt "$app" "$work" "$bin:/usr/bin:/bin" XDG_DATA_HOME="$own" ||
        fail "with the user's own data folder the program ended with $?: $(cat "$work/err")"
    for _ in $(seq 200); do
        [ -e "$marks/listed" ] && [ -e "$marks/own-a11y" ] && break
        sleep 0.05
    done
    [ -e "$marks/listed" ] || fail "the listed program did not run in the terminal: $(cat "$work/err")"
    [ -e "$marks/own-a11y" ] || fail "the terminal's session bus did not start the user's own service"
    echo "PASS: the user's own accessibility service ran on the terminal's bus; the other's never did"
    ;;
*) fail "unknown case $case_name" ;;
esac
