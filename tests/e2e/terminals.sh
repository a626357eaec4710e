#!/usr/bin/env bash
# The terminal table: every terminal Debian registers as x-terminal-emulator
# (those the test command installs, and any other registered here) gets the
# recording program from the real binary, each in a row of its own
# (terminal_row.sh) inside a private PID namespace.
#
#   terminals.sh --rows
#   terminals.sh ZOLT_BINARY RECORDER SCREENSHOT_DIR [TERMINAL | --except TERMINAL...]
#
# --rows prints the table's terminals, one a line; the build makes a test of
# each, so that the rows run side by side. Given a TERMINAL, only its row
# runs; given --except, the rows of every terminal of the table not named
# (one registered since the build listed them); given neither, every row.
# ZOLT_BINARY's folder holds the helper zolt-exec beside it, as in a build.
# A row that cannot start its terminal on the test display is skipped with
# its reason; any other failure fails the table (exit 1). Where every row
# skipped, the exit status is 77. Needs root (the namespaces).
set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The terminals of Debian 12's packages that register x-terminal-emulator,
# as scripts/deps.sh installs them.
expected=(
    /usr/bin/xterm /usr/bin/gnome-terminal.wrapper /usr/bin/lxterminal /usr/bin/urxvt
    /usr/bin/st /usr/bin/alacritty /usr/bin/kitty /usr/bin/konsole
    /usr/bin/mate-terminal.wrapper /usr/bin/xfce4-terminal.wrapper /usr/bin/qterminal
    /usr/bin/tilix.wrapper /usr/bin/sakura /usr/bin/terminator /usr/bin/terminology
)
mapfile -t registered < <(update-alternatives --list x-terminal-emulator 2>/dev/null || true)
mapfile -t table < <(printf '%s\n' "${expected[@]}" "${registered[@]}" | awk '!seen[$0]++')
if [ "${1:-}" = --rows ]; then
    printf '%s\n' "${table[@]}"
    exit 0
fi

zolt_bin=$(realpath "$1")
recorder=$(realpath "$2")
shots=$3
shift 3
here=$(dirname "$(realpath "$0")")

[ "$(id -u)" -eq 0 ] || fail "needs root for the private PID namespaces"
[ -x "$(dirname "$zolt_bin")/zolt-exec" ] || fail "no zolt-exec beside $zolt_bin"

if [ "${1:-}" = --except ]; then
    shift
    mapfile -t terminals < <(printf '%s\n' "${table[@]}" | grep -vxF -f <(printf '%s\n' "$@") || true)
elif [ $# -gt 0 ]; then
    terminals=("$@")
else
    terminals=("${table[@]}")
fi
missing=()
for terminal in "${terminals[@]}"; do
    if [ ! -x "$terminal" ] && printf '%s\n' "${expected[@]}" | grep -qxF "$terminal"; then
        missing+=("$terminal")
    fi
done
[ ${#missing[@]} -eq 0 ] || fail "not installed (scripts/deps.sh installs them): ${missing[*]}"

# Each row gets its own /proc. Where "/" is a mount the new namespace makes every
# mount private; inside a chroot whose "/" is a plain folder that fails (EINVAL),
# so the mounts are kept as they are, safe only when none of them is shared.
propagation=private
if ! mountpoint -q /; then
    findmnt -rno PROPAGATION | grep -q shared &&
        fail "\"/\" is no mount and some mounts are shared: a row's /proc would leak"
    propagation=unchanged
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$shots"
passed=() skipped=() failed=()
for terminal in "${terminals[@]}"; do
    name=$(basename "$terminal")
    start=${EPOCHREALTIME/./}
    rc=0
    unshare --pid --fork --kill-child --mount-proc --propagation "$propagation" \
        bash "$here/terminal_row.sh" "$terminal" "$(dirname "$zolt_bin")" "$recorder" \
        "$work/$name" "$shots/terminal-$name.png" >"$work/$name.log" 2>&1 || rc=$?
    tenths=$(((${EPOCHREALTIME/./} - start) / 100000))
    seconds=$((tenths / 10)).$((tenths % 10))
    case $rc in
    0) passed+=("$name") && echo "PASS  $name (${seconds} s)" ;;
    77) skipped+=("$name") && echo "SKIP  $name (${seconds} s): $(grep '^SKIP' "$work/$name.log")" ;;
    *)
        failed+=("$name")
        echo "FAIL  $name (${seconds} s):"
        sed 's/^/    /' "$work/$name.log"
        ;;
    esac
done
echo "${#passed[@]} passed, ${#failed[@]} failed, ${#skipped[@]} skipped"
[ ${#failed[@]} -eq 0 ] || exit 1
# Rows that all skipped: the table ran nothing, which ctest shows as a skip.
if [ ${#passed[@]} -eq 0 ] && [ ${#skipped[@]} -gt 0 ]; then
    exit 77
fi
