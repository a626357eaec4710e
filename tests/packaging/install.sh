#!/usr/bin/env bash
# The per-user install: cmake --install from a build into a temporary prefix.
#
#   install.sh BUILD_DIR CASE APP_ID VERSION
#
# CASE "user_install": the prefix holds the binary, its window module, its
# terminal helper, desktop entry, icons and metainfo and nothing else, the
# install manifest lists them, and the installed binary keeps its list in
# bin/zolt.INI: it starts the marker listed there, a script, through the
# terminal on PATH (a stand-in that records its words) and the installed helper.
# The README's uninstall command then removes exactly what was installed.
# CASE "desktop_entry": desktop-file-validate passes and the entry has the
# expected keys, with Exec naming the installed binary however odd its path,
# in the main entry and in its action "edit" (zolt --edit).
# CASE "desktop_action": the action "edit", launched as a desktop launches it
# (GLib's GDesktopAppInfo), from a prefix whose path holds a blank, under
# openbox on a private Xvfb with a session bus of its own: the installed
# program's properties dialog shows alone over bin/zolt.INI; Cancel ends the
# program with status 0; nothing is started and the list stays.
# CASE "metainfo": appstreamcli validates the metainfo and the installed tree,
# and the release is VERSION (the version the program shows).
set -euo pipefail

build=$(realpath "$1")
case_name=$2
app_id=$3
version=$4
here=$(dirname "$(realpath "$0")")
# shellcheck source=layout.sh
. "$here/layout.sh"
# shellcheck source=../e2e/desktop.sh
. "$here/../e2e/desktop.sh"

work=$(mktemp -d)
zolt_pid=""
cleanup() {
    if [ -n "$zolt_pid" ]; then kill "$zolt_pid" 2>/dev/null || true; fi
    desktop_cleanup
    rm -rf "$work"
}
trap cleanup EXIT

install_to() {
    cmake --install "$build" --prefix "$1" >"$work/install.log" 2>&1 ||
        fail "cmake --install failed: $(cat "$work/install.log")"
}

case "$case_name" in
user_install)
    prefix="$work/home/.local"
    install_to "$prefix"
    check_layout "$prefix"
    manifest=$(LC_ALL=C sort "$prefix/share/zolt/installed-files")
    [ "$manifest" = "$(expected_files | sed "s|^|$prefix/|")" ] ||
        fail "share/zolt/installed-files does not list what was installed: $manifest"
    for file in bin/zolt lib/zolt/ui/zolt-ui.so; do
        ldd "$prefix/$file" | grep -q 'not found' && fail "unresolved libraries: $(ldd "$prefix/$file")"
    done

    # The installed program reads its list beside itself: only the marker is listed.
    cat >"$work/marker.sh" <<'MARKER'
#!/bin/sh
echo "$@" >"$(dirname "$0")/marker.ran"
MARKER
    chmod +x "$work/marker.sh"
    printf '[ItemCount]\nCount=1\n[Item]\nFile0="%s" one two\n' "$work/marker.sh" >"$prefix/bin/zolt.INI"
    cp "$prefix/bin/zolt.INI" "$work/expected.INI"
    # A terminal that runs what follows -e at once, noting the words it got.
    mkdir "$work/terminal"
    cat >"$work/terminal/x-terminal-emulator" <<TERMINAL
#!/bin/sh
echo "\$@" >"$work/terminal.words"
shift
exec "\$@"
TERMINAL
    chmod +x "$work/terminal/x-terminal-emulator"
    PATH="$work/terminal:$PATH" QT_QPA_PLATFORM=offscreen "$prefix/bin/zolt" >"$work/zolt.log" 2>&1 &
    zolt_pid=$!
    for _ in $(seq 300); do [ -e "$work/marker.ran" ] && break; sleep 0.1; done
    [ -e "$work/marker.ran" ] || fail "the installed zolt did not start the program in bin/zolt.INI"
    [ "$(cat "$work/marker.ran")" = "one two" ] || fail "the marker got: $(cat "$work/marker.ran")"
    read -r option helper _ <"$work/terminal.words"
    [ "$option $helper" = "-e $prefix/libexec/zolt/zolt-exec" ] ||
        fail "the terminal was not given the installed helper: $(cat "$work/terminal.words")"
    # It ends by itself once its window has shown.
    for _ in $(seq 300); do kill -0 "$zolt_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$zolt_pid" 2>/dev/null && fail "the installed zolt did not end by itself"
    wait "$zolt_pid" || fail "the installed zolt failed: $(cat "$work/zolt.log")"
    zolt_pid=""
    cmp -s "$work/expected.INI" "$prefix/bin/zolt.INI" || fail "bin/zolt.INI changed"

    # The README's uninstall, after an install elsewhere from the same build
    # (as CPack makes one) has rewritten the build's own manifest: it removes
    # what was installed here and nothing else, the user's list included.
    install_to "$work/elsewhere"
    touch "$prefix/share/applications/other.desktop"
    uninstall=$(sed -n '/^## Uninstall/,/^## /p' "$here/../../README.md" |
        sed -n '/^  ```sh$/,/^  ```$/p' | sed '1d;$d;s/^  //' | sed "s|~/.local|$prefix|g")
    [ -n "$uninstall" ] || fail "the README gives no uninstall command"
    bash -c "$uninstall" || fail "the README's uninstall failed: $uninstall"
    left=$(cd "$prefix" && find . -type f -printf '%P\n' | LC_ALL=C sort | tr '\n' ' ')
    [ "$left" = "bin/zolt.INI share/applications/other.desktop " ] ||
        fail "the uninstall left or removed the wrong files: $left"
    [ -e "$work/elsewhere/bin/zolt" ] || fail "the uninstall removed the other install"
    ;;

desktop_entry)
    # Folder name suffix, then the Exec value the desktop entry format wants for it:
    # reserved characters quote the path, \ " ` $ are escaped inside the quotes,
    # % is doubled, and every backslash is escaped once more in the string value.
    while IFS='|' read -r name exec; do
        prefix="$work/$name"
        install_to "$prefix"
        entry="$prefix/share/applications/$app_id.desktop"
        validate_desktop_entry "$entry"
        expected="[Desktop Entry]
Type=Application
Name=Zolt
Comment=毎回違うのを実行するショートカットプログラム
Exec=${exec//@/$work}
Icon=$app_id
Terminal=false
StartupNotify=true
Categories=Utility;
Actions=edit;

[Desktop Action edit]
Name=リストの編集
Exec=${exec//@/$work} --edit"
        [ "$(cat "$entry")" = "$expected" ] ||
            fail "desktop entry for prefix '$prefix':
$(diff <(printf '%s\n' "$expected") "$entry")"
    done <<'CASES'
plain|@/plain/bin/zolt
home dir/.local|"@/home dir/.local/bin/zolt"
odd "q" $x `y` 5%|"@/odd \\"q\\" \\$x \\`y\\` 5%%/bin/zolt"
it's (one)|"@/it's (one)/bin/zolt"
CASES
    ;;

desktop_action)
    prefix="$work/home dir/.local"
    install_to "$prefix"
    cat >"$work/marker.sh" <<'MARKER'
#!/bin/sh
echo ran >"$(dirname "$0")/marker.ran"
MARKER
    chmod +x "$work/marker.sh"
    printf '[ItemCount]\nCount=1\n[Item]\nFile0=%s\n' "$work/marker.sh" >"$prefix/bin/zolt.INI"
    cp "$prefix/bin/zolt.INI" "$work/expected.INI"
    desktop_start_x "$work"
    desktop_start_openbox
    # A session's bus, as a desktop that launches the action has: without one
    # GLib's launch autolaunches a bus whose daemon becomes the launcher's
    # child, and the launcher would wait for it.
    desktop_start_bus "$work"
    unset WAYLAND_DISPLAY QT_QPA_PLATFORM
    # Debian's python3, which python3-gi serves. It launches the action, then
    # waits for the program and prints its status: made the reaper of its
    # orphans, it gets the program however GLib spawned it.
    # No session bus: where dbus-launch is installed, a client without one
    # starts a bus of its own, which would outlive the program under the
    # launcher that waits for all of them.
    DBUS_SESSION_BUS_ADDRESS=disabled: /usr/bin/python3 - "$prefix/share/applications/$app_id.desktop" \
        >"$work/launch.out" 2>&1 <<'PYTHON' &
import ctypes, os, sys
import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio
PR_SET_CHILD_SUBREAPER = 36
ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
entry = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])
if entry is None or "edit" not in entry.list_actions():
    sys.exit("no action edit in " + sys.argv[1])
print("action", entry.get_action_name("edit"), flush=True)
entry.launch_action("edit", None)
while True:
    try:
        _, status = os.wait()
    except ChildProcessError:
        break
    print("status", os.waitstatus_to_exitcode(status), flush=True)
PYTHON
    launcher_pid=$!
    dialog=""
    for _ in $(seq 300); do
        dialog=$(xdotool search --onlyvisible --name '^Zolt のプロパティ$' 2>/dev/null | head -n1) || true
        [ -n "$dialog" ] && break
        kill -0 "$launcher_pid" 2>/dev/null || break
        sleep 0.05
    done
    [ -n "$dialog" ] || fail "the action showed no properties dialog: $(cat "$work/launch.out")"
    grep -qx 'action リストの編集' "$work/launch.out" || fail "the action is named: $(cat "$work/launch.out")"
    zolt_pid=$(xdotool getwindowpid "$dialog")
    [ "$(readlink "/proc/$zolt_pid/exe")" = "$prefix/bin/zolt" ] ||
        fail "the dialog belongs to $(readlink "/proc/$zolt_pid/exe"), not $prefix/bin/zolt"
    [ "$(xdotool search --onlyvisible --pid "$zolt_pid" 2>/dev/null)" = "$dialog" ] ||
        fail "the program shows windows besides the dialog"
    # Cancel (Button4).
    xdotool mousemove --window "$dialog" 342 276 click 1
    for _ in $(seq 200); do kill -0 "$launcher_pid" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$launcher_pid" 2>/dev/null && fail "the program did not end after Cancel"
    zolt_pid=""
    grep -qx 'status 0' "$work/launch.out" || fail "the program ended: $(cat "$work/launch.out")"
    [ ! -e "$work/marker.ran" ] || fail "the action started the listed program"
    cmp -s "$work/expected.INI" "$prefix/bin/zolt.INI" || fail "bin/zolt.INI changed"
    ;;

metainfo)
    prefix="$work/usr"
    install_to "$prefix"
    metainfo="$prefix/share/metainfo/$app_id.metainfo.xml"
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
    # The tree: the launchable desktop entry and the icon must be where the metainfo says.
    appstreamcli validate-tree --no-net "$prefix" || fail "appstreamcli validate-tree"
    for line in "<id>$app_id</id>" \
        "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" \
        "<summary>毎回違うのを実行するショートカットプログラム</summary>" \
        "<release version=\"$version\" "; do
        grep -qF -- "$line" "$metainfo" || fail "the metainfo lacks $line"
    done
    ;;

*) fail "unknown case $case_name" ;;
esac
echo "PASS: $case_name"
