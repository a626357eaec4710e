#!/usr/bin/env bash
# End-to-end: a terminal program drawn by the real binary runs inside a real
# terminal emulator (xterm) under a private X server.
#
#   terminal.sh ZOLT_BINARY
#
# The settings file lists only a marker script of the test's own. The marker
# records its parent process and its standard input; both must be the
# terminal's (the helper beside the binary executes the marker in its place).
# The binary and the helper sit in a folder of their own, as in a portable
# folder. x-terminal-emulator is a link to xterm first on zolt's PATH, so
# the system's choice of terminal does not matter; the desktop-entry folders
# point at empty folders, so no installed entry decides.
set -euo pipefail
# A command that fails outside a check would otherwise end the test silently.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

zolt_bin=$(realpath "$1")
xterm_bin=$(command -v xterm) || { echo "FAIL: xterm is not installed" >&2; exit 1; }

# shellcheck source=desktop.sh
source "$(dirname "$(realpath "$0")")/desktop.sh"

work=$(mktemp -d)
zolt_pid=""
cleanup() {
    [ -n "$zolt_pid" ] && kill "$zolt_pid" 2>/dev/null || true
    if [ -s "$work/marker.pid" ]; then
        kill "$(cat "$work/marker.pid")" 2>/dev/null || true
    fi
    desktop_cleanup
    rm -rf "$work"
}
trap cleanup EXIT

desktop_start_x "$work"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

mkdir -p "$work/app" "$work/bin" "$work/data-home" "$work/data-dirs"
desktop_copy_zolt "$zolt_bin" "$work/app"
ln -s "$xterm_bin" "$work/bin/x-terminal-emulator"
# The marker lives in a folder whose name has a blank; it waits a moment so the
# terminal is still its parent when it looks.
mkdir "$work/app/my tools"
marker="$work/app/my tools/marker"
cat >"$marker" <<MARKER
#!/bin/sh
echo \$\$ > '$work/marker.pid'
read -r _ _ _ ppid _ < /proc/\$\$/stat
readlink /proc/\$ppid/exe > '$work/parent.tmp'
readlink /proc/\$\$/fd/0 >> '$work/parent.tmp'
printf '%s\n' "\$@" >> '$work/parent.tmp'
mv '$work/parent.tmp' '$work/parent'
sleep 1
MARKER
chmod +x "$marker"
# Ends in a bare word: the settings reader strips quotes around a whole value.
printf '[ItemCount]\nCount=1\n[Item]\nFile0="%s" "two words" one\n' "$marker" >"$work/app/zolt.INI"

cd "$work"
PATH="$work/bin:$PATH" XDG_DATA_HOME="$work/data-home" XDG_DATA_DIRS="$work/data-dirs" \
    "$work/app/zolt" &
zolt_pid=$!

for _ in $(seq 200); do [ -f "$work/parent" ] && break; sleep 0.05; done
[ -f "$work/parent" ] || fail "the marker did not run within 10 s"
mapfile -t seen <"$work/parent"
[ "${seen[0]}" = "$(realpath "$xterm_bin")" ] || fail "the marker's parent is '${seen[0]}', not xterm"
[[ "${seen[1]}" == /dev/pts/* ]] || fail "the marker's standard input is ${seen[1]}, not a terminal"
[ "${seen[2]:-}" = "two words" ] && [ "${seen[3]:-}" = one ] && [ "${#seen[@]}" -eq 4 ] ||
    fail "the marker got the arguments: ${seen[*]:2}"

wait "$zolt_pid" || fail "the program exited with status $?"
zolt_pid=""
echo "PASS: the terminal program ran inside xterm"
