#!/usr/bin/env bash
# End-to-end: the real binary over a table of settings files. Each row writes
# the list beside the program, runs it, and checks what it showed (the error
# box, or the message window alone), what started and that the file's bytes
# are as they were.
#
#   start_table.sh --rows
#   start_table.sh ZOLT_BINARY OUTPUT_DIR TITLE [ROW]
#
# --rows prints the rows' names, one a line; the build makes a test of each,
# so that the rows run side by side. Given a ROW, only that row runs.
#
# Rows "count_*": a Count that is no number is an error, and nothing is
# searched, written or started; the forms the reader takes start the listed
# marker. Rows "start_*": a drawn entry that cannot be started (no such file,
# not a full path, not on PATH, not executable, refused by the kernel) is an
# error, and nothing runs. After OK on an error box the program ends by its timer.
#
# Every run is fenced: the user nobody (65534) runs the program in private
# mount and PID namespaces, chrooted into a tree whose system folders are
# links into a hidden folder. The program, its list and the listed programs
# lie three levels down, in a folder of nobody's; two levels below "/" the
# tree holds one executable, a decoy. So a row read as a first run would store
# what it found, changing the list, and start the decoy: both are checked, and
# nothing else could start. The error boxes are photographed into
# OUTPUT_DIR/openbox/start_<row>.png.
#
# Starts a private Xvfb and openbox. Needs root (mounts, chroot, the switch
# to nobody); never skips.
set -euo pipefail
# A command that fails outside a check would otherwise end the test silently.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

# Where the program and its list lie in the tree.
app=/home/u/app
# name | Count line | File0 | what shows: "error" (the error box, then the
# window) or "window" (the window alone, the marker run)
rows=(
    "count_comment|Count=2 ; my two games|$app/marker.sh|error"
    "count_word|Count=two|$app/marker.sh|error"
    "count_fraction|Count=1.5|$app/marker.sh|error"
    "count_hex|Count=0x1|$app/marker.sh|window"
    "count_dollar|Count=\$1|$app/marker.sh|window"
    "count_quoted_sign_zero|Count=\"+01\"|$app/marker.sh|window"
    "start_missing|Count=1|$app/gone.sh|error"
    "start_not_on_path|Count=1|zolt-no-such-program --now|error"
    "start_not_executable|Count=1|$app/readable.sh|error"
    "start_exec_format|Count=1|$app/commands|error"
    # From the working folder ("/" in the fence) these would name the decoy.
    "start_relative_path|Count=1|markers/decoy|error"
    "start_dot_slash|Count=1|./markers/decoy --now|error"
)
if [ "${1:-}" = --rows ]; then
    printf '%s\n' "${rows[@]%%|*}"
    exit 0
fi

[ $# -eq 3 ] || [ $# -eq 4 ] || {
    echo "usage: $0 ZOLT_BINARY OUTPUT_DIR TITLE [ROW]" >&2
    exit 2
}
zolt_bin=$(realpath "$1")
mkdir -p "$2/openbox"
out_dir=$(realpath "$2/openbox")
title=$3
if [ $# -eq 4 ]; then
    chosen=()
    for row in "${rows[@]}"; do [ "${row%%|*}" = "$4" ] && chosen+=("$row"); done
    [ ${#chosen[@]} -eq 1 ] || {
        echo "no row $4 in the start table" >&2
        exit 2
    }
    rows=("${chosen[@]}")
fi
locale_cache=${ZOLT_TEST_LOCALES:-$(realpath "$2")/../locales}
user=65534

# shellcheck source=desktop.sh
source "$(dirname "$(realpath "$0")")/desktop.sh"

[ "$(id -u)" -eq 0 ] || fail "needs root to build the fenced tree and run as nobody"

work=$(mktemp -d)
fence_pid=""
cleanup() {
    # The program is the first process of its PID namespace: only SIGKILL ends it.
    [ -z "$fence_pid" ] || desktop_kill_child KILL "$fence_pid"
    desktop_cleanup
    rm -rf "$work"
}
trap cleanup EXIT

unset WAYLAND_DISPLAY QT_QPA_PLATFORM LC_ALL LC_MESSAGES LANGUAGE
locpath=$(desktop_ja_locale "$locale_cache")
export LANG=ja_JP.UTF-8
desktop_start_x "$work"
desktop_start_openbox

# The tree, root's and mode 755 but for nobody's home.
root="$work/root"
mkdir -p "$root"/.sys/{usr/lib,usr/lib64,usr/share,usr/libexec,etc,var/cache/fontconfig,locales} \
    "$root"/{dev,proc,tmp/.X11-unix,home/u/app,markers,out}
for link in usr etc var; do ln -s ".sys/$link" "$root/$link"; done
ln -s usr/lib "$root/lib"
ln -s usr/lib64 "$root/lib64"
chmod 755 "$work"
chmod 1777 "$root/tmp" "$root/out"
desktop_copy_zolt "$zolt_bin" "$root$app"
cp "$(realpath /bin/sh)" "$root/.sys/usr/libexec/sh"
marker() { # path in the tree, mode, first line: leaves /out/<name>.ran when it runs
    printf '%s\necho ran >/out/%s.ran\n' "$3" "$(basename "$1")" >"$root$1"
    chmod "$2" "$root$1"
}
marker /markers/decoy 755 '#!/usr/libexec/sh'
marker "$app/marker.sh" 755 '#!/usr/libexec/sh'
marker "$app/readable.sh" 644 '#!/usr/libexec/sh'
# No "#!": the kernel refuses it, and only a shell would run it.
marker "$app/commands" 755 ': commands for a shell'
chown -R "$user:$user" "$root/home/u"

# The fence's mounts must not reach the rest of the system. Where "/" is a
# mount, the new namespace makes every mount private. Inside a chroot whose "/"
# is a plain folder that cannot be done (EINVAL); there the mounts are kept as
# they are, which is safe only when none of them passes mounts on.
propagation=private
if ! mountpoint -q /; then
    findmnt -rno PROPAGATION | grep -q shared &&
        fail "\"/\" is no mount and some mounts are shared: the fence would leak its mounts"
    propagation=unchanged
fi

# Starts the program in the fence as nobody; sets fence_pid.
start_fenced() {
    # shellcheck disable=SC2016 # expanded by the inner shell
    unshare --mount --pid --fork --kill-child --propagation "$propagation" bash -c '
        set -e
        r=$1 display=$2 locpath=$3 program=$4
        ro_bind() { mount --bind "$1" "$r$2"; mount -o remount,bind,ro "$r$2"; }
        for d in /usr/lib /usr/lib64 /usr/share /etc /var/cache/fontconfig; do
            ro_bind "$d" "/.sys$d"
        done
        [ -z "$locpath" ] || ro_bind "$locpath" /.sys/locales
        ro_bind /tmp/.X11-unix /tmp/.X11-unix
        # Only the device files a program needs, never a tmpfs /dev of the host.
        mount -t tmpfs -o mode=755 none "$r/dev"
        for n in null zero random urandom; do touch "$r/dev/$n"; mount --bind "/dev/$n" "$r/dev/$n"; done
        mount -t proc proc "$r/proc"
        # What a scan two levels below "/" could start: the decoy and nothing else.
        found=$(find "$r" -mindepth 1 -maxdepth 3 \( -path "$r/.sys" -o -path "$r/proc" \) -prune \
            -o -type f -perm /111 -print)
        if [ "$found" != "$r/markers/decoy" ]; then
            echo "the fence holds other executables: $found" >&2
            exit 99
        fi
        # No leak check in a sanitizer build: its suppressions of system
        # libraries stay outside the fence. The other tests check leaks.
        exec env -i HOME=/home/u DISPLAY="$display" LANG="$LANG" ${locpath:+LOCPATH=/.sys/locales} \
            PATH=/usr/libexec ASAN_OPTIONS=detect_leaks=0 \
            /usr/sbin/chroot --userspec=65534:65534 --groups=65534 "$r" "$program"
    ' fence "$root" "$DISPLAY" "$locpath" "$app/zolt" >"$work/zolt.log" 2>&1 &
    fence_pid=$!
}

# The program's windows: on this display only its windows carry its title.
visible_windows() { xdotool search --onlyvisible --name "^$title\$" 2>/dev/null || true; }
size_of() { xwininfo -id "$1" 2>/dev/null | awk -F: '/Width/ { w = $2 + 0 } /Height/ { h = $2 + 0 }
    END { if (w) print w "x" h }'; }
# Prints the first window of the program that shows, and its size.
wait_for_window() {
    local wid size deadline=$((SECONDS + 15))
    while [ "$SECONDS" -le "$deadline" ]; do
        for wid in $(visible_windows); do
            size=$(size_of "$wid")
            if [ -n "$size" ]; then
                echo "$wid $size"
                return 0
            fi
        done
        kill -0 "$fence_pid" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}
wait_for_exit() {
    local deadline=$((SECONDS + 10))
    while kill -0 "$fence_pid" 2>/dev/null; do
        [ "$SECONDS" -le "$deadline" ] || fail "$name: the program did not end by itself"
        sleep 0.05
    done
    wait "$fence_pid" || fail "$name: the program failed ($?): $(cat "$work/zolt.log")"
    fence_pid=""
}
ran() { (cd "$root/out" && ls -- *.ran 2>/dev/null) | tr '\n' ' '; }

list="$root$app/zolt.INI"
for row in "${rows[@]}"; do
    IFS='|' read -r name count_line entry shows <<<"$row"
    rm -f "$root"/out/*.ran
    printf '[ItemCount]\n%s\n[Item]\nFile0=%s\nFile1=%s\n' "$count_line" "$entry" "$entry" >"$list"
    chown "$user:$user" "$list"
    chmod 644 "$list"
    cp "$list" "$work/list.before"

    start_fenced
    case "$shows" in
    error)
        read -r box size < <(wait_for_window) || fail "$name: no window: $(cat "$work/zolt.log")"
        # The message window shows only after OK on the error box.
        [ "$size" != 354x93 ] || fail "$name: the message window showed, and no error box"
        [ "$(visible_windows | wc -l)" -eq 1 ] || fail "$name: the window showed beside the error box"
        desktop_crop "$work/screen.png" "$(desktop_grab "$box" "$work/screen.png")" \
            "$out_dir/start_$name.png"
        xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box"
        xdotool key --clearmodifiers Return
        wait_for_exit
        [ -z "$(ran)" ] || fail "$name: something ran: $(ran)"
        ;;
    window)
        read -r _ size < <(wait_for_window) || fail "$name: no window: $(cat "$work/zolt.log")"
        [ "$size" = 354x93 ] || fail "$name: a ${size} window showed, not the message window alone"
        wait_for_exit
        [ "$(ran)" = "marker.sh.ran " ] || fail "$name: not the listed marker alone ran: $(ran)"
        ;;
    *) fail "$name: unknown outcome $shows" ;;
    esac
    cmp -s "$work/list.before" "$list" || fail "$name: the list changed: $(cat "$list")"
    echo "$name: $shows; $(ran | sed 's/^$/nothing /')ran; the list kept byte for byte"
done
