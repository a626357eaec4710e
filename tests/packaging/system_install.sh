#!/usr/bin/env bash
# A system-wide install used by an ordinary user: cmake --install into a
# root-owned prefix (mode 755), then the installed program run as nobody with a
# fresh HOME under a private Xvfb. The list lives in ~/.config/zolt/zolt.INI.
#
#   system_install.sh BUILD_DIR CASE APP_ID
#
# CASE "listed": with ~/.config/zolt/zolt.INI naming two markers, one of them
# runs; a click on the panel opens the dialog and OK stores the sorted list
# there. Nothing is written beside the program.
# CASE "first_run": with no list at all, the first run stores what it found in
# ~/.config/zolt/zolt.INI (folders created 0700), starts one of the markers and
# shows no error box.
# CASE "no_proc": without /proc the program finds itself from its name on PATH
# and starts the marker listed in ~/.config/zolt/zolt.INI.
# CASE "edit": with no list at all, "zolt --edit" (under openbox) shows the
# dialog alone, empty; a marker added in it and OK store the list in
# ~/.config/zolt/zolt.INI (its folder created 0700), and nothing has started;
# the next start starts that marker.
# CASE "edit_cancel": with no list at all, "zolt --edit" and Cancel write
# nothing (no ~/.config) and start nothing.
#
# Every run is fenced: in private mount and PID namespaces, chrooted into a tree
# that holds the program under /opt/zolt, the test's markers, and the system
# folders it needs (/usr, /etc, /var) as links into a hidden folder. Discovery
# skips hidden entries and links to folders, so a first run that scans the
# tree's "/" can find and start nothing but a marker (checked before each
# start); everything it started dies with it.
# Needs root (mounts, chroot, the switch to nobody); never skips. KEEP_WORK=1
# keeps the work folder for a look after a failure.
set -euo pipefail
# A command that fails outside a check would otherwise end the test silently.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

build=$(realpath "$1")
case_name=$2
# shellcheck disable=SC2034 # layout.sh wants it
app_id=$3
here=$(dirname "$(realpath "$0")")
# shellcheck source=layout.sh
. "$here/layout.sh"
# shellcheck source=../e2e/desktop.sh
. "$here/../e2e/desktop.sh"

[ "$(id -u)" -eq 0 ] || fail "needs root to build the fenced tree and run as nobody"
user=65534

work=$(mktemp -d)
xvfb_pid=""
fence_pid=""
cleanup() {
    [ -z "$fence_pid" ] || desktop_kill_child KILL "$fence_pid"
    desktop_cleanup
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true; fi
    # The mounts live only in the fence's namespace: here the tree is plain folders.
    if [ -n "${KEEP_WORK:-}" ]; then echo "kept $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

# The tree: the install under /opt/zolt, owned by root, every folder mode 755.
root="$work/root"
mkdir -p "$root"/.sys/{usr/lib,usr/lib64,usr/share,usr/libexec,etc,var/cache/fontconfig} \
    "$root"/{dev,proc,tmp/.X11-unix,home/u,markers,out,opt}
for link in usr etc var; do ln -s ".sys/$link" "$root/$link"; done
ln -s usr/lib "$root/lib"
ln -s usr/lib64 "$root/lib64"
chmod 755 "$work"
chmod 1777 "$root/tmp" "$root/out"
cmake --install "$build" --prefix "$root/opt/zolt" >"$work/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$work/install.log")"
chown -R root:root "$root/opt"
find "$root/opt" -type d -exec chmod 755 {} +
chown "$user:$user" "$root/home/u"
program=/opt/zolt/bin/zolt
[ -x "$root$program" ] || fail "no $program in the install"
if [ "$case_name" = no_proc ] && readelf -d "$root$program" | grep -q 'libasan'; then
    # The sanitizer runtime reads its options and the threads it checks from
    # /proc: a sanitizer build cannot run without it. The debug build runs this.
    echo "SKIP: a sanitizer build cannot run without /proc"
    exit 77
fi

# Markers: each notes its run in /out; their interpreter sits in the hidden part.
cp "$(realpath /bin/sh)" "$root/.sys/usr/libexec/sh"
for name in m1 m2; do
    printf '#!/usr/libexec/sh\necho ran >/out/%s.ran\n' "$name" >"$root/markers/$name"
    chmod 755 "$root/markers/$name"
done

# The user's own config folder and list, as the user would have made them.
# Written by root and handed over: outside the fence the user may not reach
# the work folder (a system whose "/" is closed to others keeps it out).
write_list() { # entries...
    local folder="$root/home/u/.config/zolt"
    mkdir -p "$folder"
    {
        printf '[ItemCount]\nCount=%s\n[Item]\n' "$#"
        local i=0 entry
        for entry in "$@"; do printf 'File%s=%s\n' "$i" "$entry"; i=$((i + 1)); done
    } >"$folder/zolt.INI"
    chown -R "$user:$user" "$root/home/u/.config"
    chmod 700 "$root/home/u/.config" "$folder"
    chmod 600 "$folder/zolt.INI"
}
user_list="$root/home/u/.config/zolt/zolt.INI"

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
# The dialog alone is a window the window manager places and focuses.
case "$case_name" in edit*) desktop_start_openbox ;; esac

# Starts the program in the fence: $1 "proc" or "no-proc", $2 the command as the
# user types it. Sets fence_pid.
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

start_fenced() {
    local proc=$1 command=$2
    # shellcheck disable=SC2016 # expanded by the inner shell
    unshare --mount --pid --fork --kill-child --propagation "$propagation" bash -c '
        set -e
        r=$1 proc=$2 display=$3 command=$4
        ro_bind() { mount --bind "$1" "$r$2"; mount -o remount,bind,ro "$r$2"; }
        for d in /usr/lib /usr/lib64 /usr/share /etc /var/cache/fontconfig; do
            ro_bind "$d" "/.sys$d"
        done
        ro_bind /tmp/.X11-unix /tmp/.X11-unix
        # Only the device files a program needs, never a tmpfs /dev of the host.
        mount -t tmpfs -o mode=755 none "$r/dev"
        for n in null zero random urandom; do touch "$r/dev/$n"; mount --bind "/dev/$n" "$r/dev/$n"; done
        if [ "$proc" = proc ]; then mount -t proc proc "$r/proc"; fi
        # What a scan two levels below "/" could start: the markers and nothing else.
        found=$(find "$r" -mindepth 1 -maxdepth 3 \( -path "$r/.sys" -o -path "$r/proc" \) -prune \
            -o -type f -perm /111 -print | sort | tr "\n" " ")
        if [ "$found" != "$r/markers/m1 $r/markers/m2 " ]; then
            echo "the fence holds other executables: $found" >&2
            exit 99
        fi
        # No leak check in a sanitizer build: it needs /proc, and its
        # suppressions of system libraries stay outside the fence. The other
        # tests check leaks; this one checks the install.
        exec env -i HOME=/home/u DISPLAY="$display" LANG=C.UTF-8 PATH=/opt/zolt/bin \
            ASAN_OPTIONS=detect_leaks=0 \
            /usr/sbin/chroot --userspec=65534:65534 --groups=65534 "$r" $command
    ' fence "$root" "$proc" "$DISPLAY" "$command" >"$work/zolt.log" 2>&1 &
    fence_pid=$!
}

# Waits up to 20 s for the fenced program to end and checks it ended well.
wait_for_end() {
    for _ in $(seq 200); do kill -0 "$fence_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$fence_pid" 2>/dev/null && fail "the program did not end by itself"
    wait "$fence_pid" || fail "the program failed ($?): $(cat "$work/zolt.log")"
    fence_pid=""
}

# The shown windows on the private display: only the program's can be there.
windows() { xdotool search --onlyvisible --name . 2>/dev/null || true; }
size_of() { xwininfo -id "$1" | awk -F: '/Width/ { w = $2 + 0 } /Height/ { h = $2 + 0 } END { print w "x" h }'; }
wait_for_size() { # WxH
    local wid
    for _ in $(seq 200); do
        for wid in $(windows); do [ "$(size_of "$wid")" = "$1" ] && { echo "$wid"; return 0; }; done
        kill -0 "$fence_pid" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}
# The shown windows, for a failure message.
shown() {
    local wid
    for wid in $(windows); do printf '"%s" %s; ' "$(xdotool getwindowname "$wid")" "$(size_of "$wid")"; done
}
# Fails if any window of the program is neither the main window nor the dialog.
no_error_box() {
    local wid size
    for wid in $(windows); do
        size=$(size_of "$wid")
        [ "$size" = 354x93 ] || [ "$size" = 394x299 ] ||
            fail "an unexpected window ($size): $(xdotool getwindowname "$wid")"
    done
}
ran_markers() { (cd "$root/out" && ls -- *.ran 2>/dev/null) | tr '\n' ' '; }
check_nothing_beside_program() {
    [ -z "$(find "$root/opt" -name '*.INI')" ] || fail "a list was written beside the program"
    [ -z "$(find "$root" -maxdepth 1 -name '*.INI')" ] || fail "a list was written in /"
}

case "$case_name" in
listed)
    write_list /markers/m2 /markers/m1 /markers/m2
    start_fenced proc "$program"
    wid=$(wait_for_size 354x93) || fail "no main window (shown: $(shown)): $(cat "$work/zolt.log")"
    no_error_box
    xdotool mousemove --window "$wid" 10 10 click 1
    dialog=$(wait_for_size 394x299) || fail "a click on the panel opened no dialog"
    xdotool mousemove --window "$dialog" 238 276 click 1
    wait_for_end
    [ "$(ran_markers)" = "m1.ran " ] || [ "$(ran_markers)" = "m2.ran " ] ||
        fail "not exactly one listed marker ran: $(ran_markers)"
    expected=$(printf '[ItemCount]\nCount=2\n[Item]\nFile0=/markers/m1\nFile1=/markers/m2\nFile2=/markers/m2')
    [ "$(cat "$user_list")" = "$expected" ] || fail "after OK the list reads: $(cat "$user_list")"
    check_nothing_beside_program
    ;;
first_run)
    start_fenced proc "$program"
    wait_for_size 354x93 >/dev/null || fail "no main window (shown: $(shown)): $(cat "$work/zolt.log")"
    no_error_box
    wait_for_end
    [ -f "$user_list" ] || fail "the first run stored no list in ~/.config/zolt"
    for folder in .config .config/zolt; do
        [ "$(stat -c '%a %u' "$root/home/u/$folder")" = "700 $user" ] ||
            fail "\$HOME/$folder is $(stat -c '%a %u' "$root/home/u/$folder"), not 700 owned by the user"
    done
    [ "$(sed -n 2p "$user_list")" = Count=2 ] || fail "the first run stored: $(cat "$user_list")"
    [ "$(grep '^File' "$user_list" | cut -d= -f2 | sort | tr '\n' ' ')" = "/markers/m1 /markers/m2 " ] ||
        fail "the first run stored: $(cat "$user_list")"
    [ "$(ran_markers)" = "m1.ran " ] || [ "$(ran_markers)" = "m2.ran " ] ||
        fail "not exactly one found marker ran: $(ran_markers)"
    check_nothing_beside_program
    ;;
edit | edit_cancel)
    start_fenced proc "$program --edit"
    dialog=$(wait_for_size 394x299) || fail "zolt --edit showed no dialog (shown: $(shown)): $(cat "$work/zolt.log")"
    [ "$(xdotool getwindowname "$dialog")" = "Zolt のプロパティ" ] ||
        fail "the dialog is named $(xdotool getwindowname "$dialog")"
    [ "$(windows)" = "$dialog" ] || fail "windows besides the dialog: $(shown)"
    if [ "$case_name" = edit_cancel ]; then
        # Cancel (Button4).
        xdotool mousemove --window "$dialog" 342 276 click 1
        wait_for_end
        [ ! -e "$root/home/u/.config" ] || fail "Cancel wrote: $(find "$root/home/u/.config")"
    else
        # Add (Button1): the file dialog takes the marker's path.
        xdotool mousemove --window "$dialog" 294 28 click 1
        for _ in $(seq 200); do
            files=$(xdotool search --onlyvisible --name '^実行ファイルの追加' 2>/dev/null | head -n1) || true
            [ -n "$files" ] && break
            sleep 0.05
        done
        [ -n "$files" ] || fail "the add button opened no file dialog (shown: $(shown))"
        xdotool windowactivate --sync "$files" 2>/dev/null || true
        xdotool type --delay 20 /markers/m1
        xdotool key --clearmodifiers Return
        for _ in $(seq 100); do [ "$(windows)" = "$dialog" ] && break; sleep 0.05; done
        # OK (Button3).
        xdotool mousemove --window "$dialog" 238 276 click 1
        wait_for_end
        [ "$(cat "$user_list" 2>/dev/null)" = "$(printf '[ItemCount]\nCount=1\n[Item]\nFile0=/markers/m1')" ] ||
            fail "after OK ~/.config/zolt/zolt.INI reads: $(cat "$user_list" 2>&1)"
        # Only the folder of the list: the toolkit's file dialog made
        # ~/.config already, for its own settings.
        [ "$(stat -c '%a %u' "$root/home/u/.config/zolt")" = "700 $user" ] ||
            fail "\$HOME/.config/zolt is $(stat -c '%a %u' "$root/home/u/.config/zolt"), not 700 owned by the user"
    fi
    [ -z "$(ran_markers)" ] || fail "zolt --edit started $(ran_markers)"
    check_nothing_beside_program
    if [ "$case_name" = edit ]; then
        # The list stored is the one a start reads.
        cp "$user_list" "$work/expected.INI"
        start_fenced proc "$program"
        wait_for_size 354x93 >/dev/null || fail "no main window (shown: $(shown)): $(cat "$work/zolt.log")"
        wait_for_end
        [ "$(ran_markers)" = "m1.ran " ] || fail "the start after --edit ran: $(ran_markers)"
        cmp -s "$work/expected.INI" "$user_list" || fail "the list changed: $(cat "$user_list")"
    fi
    ;;
no_proc)
    write_list /markers/m1
    cp "$user_list" "$work/expected.INI"
    start_fenced no-proc zolt
    wait_for_size 354x93 >/dev/null || fail "no main window (shown: $(shown)): $(cat "$work/zolt.log")"
    no_error_box
    wait_for_end
    [ "$(ran_markers)" = "m1.ran " ] || fail "the listed marker did not run: $(ran_markers)"
    cmp -s "$work/expected.INI" "$user_list" || fail "the list changed: $(cat "$user_list")"
    check_nothing_beside_program
    ;;
*) fail "unknown case $case_name" ;;
esac
echo "PASS: $case_name"
