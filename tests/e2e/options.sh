#!/usr/bin/env bash
# End-to-end: the options of the real binary, which it reads before anything
# else.
#
#   options.sh ZOLT_BINARY TITLE CASE
#
# CASE "help": --help, and its abbreviation --he, print the usage on standard
# output and end with status 0.
# CASE "version": --version, and --v, print "Zolt <version>", the version as
# the title TITLE shows it, and end with status 0.
# CASE "refused": each command line of a table (unknown options, the
# toolkit's own, an option given a value, operands, words after "--") ends
# with status 2 and one line on standard error that names the word and points
# to --help.
# CASE "full_output": --help and --version whose standard output is a full
# device end with status 1 and one line on standard error.
#
# Every command line runs twice: with no display at all, and with Qt's
# offscreen platform, where a start could run. Beside the program lies a list
# naming only a marker of the test's own; it never runs and the folder stays
# as it was. A third run under strace shows that nothing below the test's
# folder (the list, the window module, the user's configuration folder) is
# touched but the program's own file, that no other process is started and no
# socket opened, and that no library of the toolkit is loaded.
set -euo pipefail
# A command that fails outside a check would otherwise end the test silently.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

[ $# -eq 3 ] || {
    echo "usage: $0 ZOLT_BINARY TITLE CASE" >&2
    exit 2
}
zolt_bin=$(realpath "$1")
title=$2
case_name=$3

# shellcheck source=desktop.sh
source "$(dirname "$(realpath "$0")")/desktop.sh"
command -v strace >/dev/null || fail "no strace to watch the program with"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What the program could touch lies in fixture; the test's own files in out.
fixture="$work/fixture"
app="$fixture/app"
mkdir -p "$app" "$fixture/run" "$fixture/home" "$work/out"
chmod 700 "$fixture/run"
desktop_copy_zolt "$zolt_bin" "$app"
cat >"$app/marker.sh" <<'MARKER'
#!/bin/sh
echo ran >"$(dirname "$0")/marker.ran"
MARKER
chmod +x "$app/marker.sh"
printf '[ItemCount]\nCount=1\n[Item]\nFile0=%s\n' "$app/marker.sh" >"$app/zolt.INI"
folder_state() { (cd "$fixture" && find . -printf '%p %s %T@\n' | sort && sha256sum app/zolt.INI); }
before=$(folder_state)

base=(env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM
    HOME="$fixture/home" XDG_CONFIG_HOME="$fixture/home/.config" XDG_RUNTIME_DIR="$fixture/run"
    PATH="$PATH")
declare -A environments=(
    [no_display]=""
    [offscreen]="QT_QPA_PLATFORM=offscreen"
)

# Runs the program with arguments "$@" in each environment and checks the
# status ($expect_status), standard output ($expect_out, exactly; "-" for
# none) and standard error ($expect_err, the one line; "" for none). Output
# goes to $out_target (a file, or /dev/full).
out_target=""
check_run() {
    local name environment status out err
    for name in "${!environments[@]}"; do
        read -r -a environment <<<"${environments[$name]}"
        status=0
        out=$work/out/stdout
        [ -n "$out_target" ] && out=$out_target
        # Anything that waits (a window, a dialog) would outlast this.
        timeout 20 "${base[@]}" "${environment[@]}" "$app/zolt" "$@" \
            >"$out" 2>"$work/out/stderr" || status=$?
        [ "$status" -eq "$expect_status" ] ||
            fail "zolt $* ($name) ended with status $status, not $expect_status: $(cat "$work/out/stderr")"
        if [ -z "$out_target" ]; then
            cmp -s "$work/out/stdout" <(printf '%s' "$expect_out") ||
                fail "zolt $* ($name) printed on standard output: $(cat "$work/out/stdout")"
        fi
        err=$(cat "$work/out/stderr")
        if [ -z "$expect_err" ]; then
            [ -z "$err" ] || fail "zolt $* ($name) printed on standard error: $err"
        else
            [ "$(wc -l <"$work/out/stderr")" -eq 1 ] && [ "$err" = "$expect_err" ] ||
                fail "zolt $* ($name) printed on standard error: '$err', not '$expect_err'"
        fi
    done
    watch_run "$@"
    # A marker started in the background would have run by now.
    sleep 0.3
    [ ! -e "$app/marker.ran" ] || fail "zolt $* started the listed program"
    [ "$(folder_state)" = "$before" ] || fail "zolt $* changed the test's folder"
}

# What the program touches, runs and loads, seen from outside.
watch_run() {
    local log=$work/out/strace unexpected
    # The leak check stops the threads by ptrace, which strace holds already.
    timeout 20 "${base[@]}" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
        strace -f -qq -e trace=%file,%process,%network -o "$log" \
        "$app/zolt" "$@" >/dev/null 2>&1 || true
    grep -q 'execve(' "$log" || fail "strace saw nothing of zolt $*"
    # Its own file, executed: a sanitizer runtime may execute it once more,
    # and reads where it is (the folder names itself in the answer only).
    unexpected=$(grep -F "$fixture" "$log" |
        grep -vE "execve\(\"$app/zolt\"|readlink\(\"/proc/self/exe\"" || true)
    [ -z "$unexpected" ] || fail "zolt $* touched the test's folder:
$unexpected"
    unexpected=$(grep -E '(clone3?|v?fork|socket|connect)\(' "$log" || true)
    [ -z "$unexpected" ] || fail "zolt $* started a process or opened a socket:
$unexpected"
    unexpected=$(grep -E 'lib(Qt6|icu|xcb|X11|wayland|EGL|GL)' "$log" || true)
    [ -z "$unexpected" ] || fail "zolt $* loaded a library of the toolkit:
$unexpected"
}

case "$case_name" in
help)
    expect_status=0 expect_err=""
    expect_out=$(timeout 20 "${base[@]}" "$app/zolt" --help && echo .)
    expect_out=${expect_out%.}
    head -n1 <<<"$expect_out" | grep -qx 'Usage: zolt \[--edit\]' ||
        fail "the usage begins: $(head -n1 <<<"$expect_out")"
    for option in --edit --help --version; do
        grep -qE "^  $option " <<<"$expect_out" || fail "the usage does not explain $option"
    done
    check_run --help
    check_run --he
    check_run --edit --help
    echo "PASS: --help and --he print the usage"
    ;;
version)
    expect_status=0 expect_err=""
    expect_out="Zolt ${title#Zolt Version }"$'\n'
    [ "$expect_out" != "Zolt $title"$'\n' ] || fail "the title '$title' names no version"
    check_run --version
    check_run --v
    echo "PASS: --version and --v print $expect_out"
    ;;
refused)
    expect_status=2 expect_out=""
    # The stderr line's quoted word | the command line.
    while IFS='|' read -r what words; do
        read -r -a arguments <<<"$words"
        expect_err="zolt: $what; try 'zolt --help'"
        check_run "${arguments[@]}"
    done <<'ROWS'
unrecognized option '--bogus'|--bogus
unrecognized option '--bogus'|--bogus --help
unrecognized option '-platform'|-platform offscreen
unrecognized option '-h'|-h
unrecognized option '--editor'|--editor
option '--edit=yes' takes no value|--edit=yes
extra operand 'game'|game
extra operand 'list.INI'|--edit list.INI
extra operand '--help'|-- --help
ROWS
    echo "PASS: every refused command line ended with status 2 and one line"
    ;;
full_output)
    expect_status=1 expect_out="" expect_err="zolt: cannot write to standard output"
    out_target=/dev/full
    check_run --help
    check_run --version
    echo "PASS: an answer that could not be written ended with status 1"
    ;;
*) fail "unknown case $case_name" ;;
esac
