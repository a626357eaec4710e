# Shared by the end-to-end scripts (sourced): private X servers, a window
# manager on them, and a Japanese locale that needs no root to exist.
#
# The caller calls desktop_cleanup from its EXIT trap. A caller that is no
# test may define its own fail() before sourcing this.

if ! declare -F fail >/dev/null; then
    fail() {
        echo "FAIL: $*" >&2
        exit 1
    }
fi

# The kernel hands out a pid again once its process has ended and been
# reaped (bash reaps its jobs by itself), within seconds on a busy machine
# where tests run side by side: a pid kept for later names its process only
# together with that process's start time, or while it is still this
# shell's child.

# The fields of process $1's stat from the third on (after the name, which
# may hold blanks), into the array desktop_stat; fails if none runs.
desktop_stat=()
desktop_read_stat() {
    local stat
    read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
    read -r -a desktop_stat <<<"${stat##*) }"
}

# The start time of process $1 (field 22 of its stat); fails if none runs.
desktop_started_at() { desktop_read_stat "$1" && echo "${desktop_stat[19]}"; }

# Sends signal $1 to process $2 only if it is still this shell's child
# (field 4, its parent).
desktop_kill_child() {
    desktop_read_stat "$2" && [ "${desktop_stat[1]}" = "$$" ] || return 0
    kill "-$1" "$2" 2>/dev/null || true
}

# What desktop_cleanup ends: "pid start-time", newest last.
desktop_pids=()
desktop_track() { desktop_pids+=("$1 $(desktop_started_at "$1" || echo gone)"); }

desktop_cleanup() {
    local pid started
    # Newest first: the window manager goes before its server. Waiting lets no
    # later test meet a server on its way out.
    for ((i = ${#desktop_pids[@]} - 1; i >= 0; i--)); do
        read -r pid started <<<"${desktop_pids[i]}"
        [ "$(desktop_started_at "$pid" 2>/dev/null)" = "$started" ] || continue
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
    done
    desktop_pids=()
}

# Starts a private Xvfb and exports its DISPLAY. $1: a folder for its handshake
# file. -displayfd lets the server pick a free number, so parallel runs never
# collide; -noreset keeps it from resetting (and refusing clients) whenever its
# last client leaves.
desktop_start_x() {
    local dir=$1 number_file
    command -v Xvfb >/dev/null || fail "no Xvfb to start a display with"
    number_file="$dir/displayfd"
    : >"$number_file"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$number_file" >/dev/null 2>&1 &
    desktop_track $!
    for _ in $(seq 200); do
        # The number arrives, with a newline, once the server accepts clients.
        [ "$(wc -l <"$number_file")" -ge 1 ] && break
        sleep 0.05
    done
    [ -s "$number_file" ] || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$number_file")"
    xwininfo -root >/dev/null 2>&1 || fail "Xvfb at $DISPLAY does not answer"
}

# Starts openbox on $DISPLAY and waits until it manages the screen.
desktop_start_openbox() {
    command -v openbox >/dev/null || fail "no openbox to manage the display"
    openbox --sm-disable >/dev/null 2>&1 &
    desktop_track $!
    desktop_wait_wm openbox "${desktop_pids[-1]%% *}"
}

# Waits until a window manager announces itself on $DISPLAY; $1 names it,
# $2 is its pid. Some (xfwm4) announce themselves before they adopt the
# windows already there, and adopt a window mapped in between without
# giving it the keyboard: where $desktop_probe names the X probe, the wait
# lasts until the manager activates a window of the probe's own.
desktop_wait_wm() {
    local announced=""
    for _ in $(seq 400); do
        # A window manager announces itself on the root once it manages it.
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && {
            announced=1
            break
        }
        kill -0 "$2" 2>/dev/null || fail "$1 ended at start"
        sleep 0.05
    done
    [ -n "$announced" ] || fail "$1 did not take over the display"
    [ -z "${desktop_probe:-}" ] || "$desktop_probe" ready || fail "$1 activates no new window"
}

# Waits until window $1 has held the keyboard for half a second (10 s at
# most; $2 says what it is): a window manager under load hands the keyboard
# to a new window, or back to a dialog after the one over it has gone, some
# time after it shows, and puts it in its place by then; the toolkit gives
# the keyboard to the widget that had it a moment later still. A key or a
# click sent before then may be lost, as a user's would be.
desktop_wait_keyboard() {
    local held=0 waited=0
    while [ "$held" -lt 10 ]; do
        if [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; then
            held=$((held + 1))
        else
            held=0
        fi
        waited=$((waited + 1))
        [ "$waited" -le 200 ] ||
            fail "the $2 did not get the keyboard (it is at $(xdotool getwindowfocus 2>/dev/null))"
        sleep 0.05
    done
}

# Starts window manager $2 (kwin_x11, xfwm4) on $DISPLAY with a session bus,
# a home and a runtime folder of its own in folder $1, so neither the user's
# settings nor their desktop session reach it.
desktop_start_wm() {
    local dir=$1 wm=$2 address bus_pid
    command -v "$wm" >/dev/null || fail "no $wm to manage the display"
    command -v dbus-daemon >/dev/null || fail "no dbus-daemon for $wm"
    mkdir -p "$dir/$wm-home" "$dir/$wm-runtime"
    chmod 0700 "$dir/$wm-runtime"
    { read -r address && read -r bus_pid; } < <(dbus-daemon --session --fork --print-address=1 \
        --print-pid=1) || fail "no session bus for $wm"
    desktop_track "$bus_pid"
    local options=()
    # Without compositing, as on Xvfb there is no GL to composite with.
    [ "$wm" = xfwm4 ] && options=(--compositor=off)
    env DBUS_SESSION_BUS_ADDRESS="$address" HOME="$dir/$wm-home" \
        XDG_CONFIG_HOME="$dir/$wm-home/.config" XDG_RUNTIME_DIR="$dir/$wm-runtime" \
        QT_QPA_PLATFORM=xcb "$wm" "${options[@]}" >"$dir/$wm.log" 2>&1 &
    desktop_track $!
    desktop_wait_wm "$wm" "${desktop_pids[-1]%% *}"
}

# Starts a session bus of the caller's own, its socket in folder $1, and
# exports its address. Without one, whatever asks for the session bus (GLib,
# Qt) autolaunches a bus tied to the display through dbus-launch, where
# dbus-x11 is installed: a daemon that outlives the program, and a note of it
# in the home folder. Further arguments go before dbus-daemon (an env -i of a
# session's environment), so services it activates get that environment.
desktop_start_bus() {
    local dir=$1
    shift
    command -v dbus-daemon >/dev/null || fail "no dbus-daemon to start a session bus with"
    : >"$dir/bus.address"
    "$@" dbus-daemon --session --address="unix:path=$dir/bus" --nofork --nopidfile \
        --print-address=3 3>"$dir/bus.address" >/dev/null 2>&1 &
    desktop_track $!
    for _ in $(seq 100); do [ -s "$dir/bus.address" ] && break; sleep 0.05; done
    [ -s "$dir/bus.address" ] || fail "the session bus did not start"
    DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$dir/bus.address")
    export DBUS_SESSION_BUS_ADDRESS
}

# Prints a LOCPATH under which ja_JP.UTF-8 exists, building the locale into $1
# when the system has not generated it (empty output: the system has it).
desktop_ja_locale() {
    local dir=$1
    if locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8'; then
        return 0
    fi
    if [ ! -e "$dir/ja_JP.UTF-8/LC_CTYPE" ]; then
        command -v localedef >/dev/null || fail "no localedef to build ja_JP.UTF-8"
        mkdir -p "$dir"
        # Into a fresh folder, then renamed: an interrupted build is never used.
        local tmp
        tmp=$(mktemp -d "$dir/.build.XXXXXX")
        localedef -i ja_JP -f UTF-8 "$tmp/ja_JP.UTF-8" >/dev/null 2>&1 ||
            { rm -rf "$tmp"; fail "localedef could not build ja_JP.UTF-8 (package locales missing?)"; }
        mv -T "$tmp/ja_JP.UTF-8" "$dir/ja_JP.UTF-8" 2>/dev/null || true
        rm -rf "$tmp"
    fi
    echo "$dir"
}

# "x y width height" of a window's client area, in root coordinates.
desktop_geometry() {
    xwininfo -id "$1" | awk -F: '
        /Absolute upper-left X/ { x = $2 + 0 } /Absolute upper-left Y/ { y = $2 + 0 }
        /Width/ { w = $2 + 0 } /Height/ { h = $2 + 0 }
        END { print x, y, w, h }'
}

# "left right top bottom" of the frame the window manager put around a window;
# zeros where nothing frames it.
desktop_extents() {
    xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null |
        awk -F' = ' '/= / { gsub(/,/, "", $2); print $2; found = 1 } END { if (!found) print "0 0 0 0" }'
}

# Saves the screen as $2 and prints where the window, with its frame and a
# margin, lies in it: the geometry desktop_crop takes. Cropping can wait until
# the test has seen what it times.
desktop_grab() {
    local x y w h left right top bottom m=12
    read -r x y w h < <(desktop_geometry "$1")
    read -r left right top bottom < <(desktop_extents "$1")
    import -window root "$2" || fail "no screenshot of the screen"
    echo "$((w + left + right + 2 * m))x$((h + top + bottom + 2 * m))+$((x - left - m))+$((y - top - m))"
}

# Cuts geometry $2 out of screenshot $1 into $3.
desktop_crop() {
    # -strip: no time stamps, so an unchanged window gives an unchanged file.
    convert "$1" -crop "$2" +repage -strip "$3" || fail "could not crop the screenshot $3"
}

# Copies the program $1 into folder $2 with its window module and terminal
# helper, which it finds beside itself: a portable folder of the test's own.
desktop_copy_zolt() {
    local from module helper
    from=$(dirname "$1")
    module="$from/zolt-ui.so"
    helper="$from/zolt-exec"
    [ -f "$module" ] || fail "no window module beside $1"
    [ -f "$helper" ] || fail "no terminal helper beside $1"
    cp "$1" "$2/zolt"
    cp "$module" "$2/zolt-ui.so"
    cp "$helper" "$2/zolt-exec"
}
