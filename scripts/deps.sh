#!/usr/bin/env bash
# Installs the Debian packages Zolt needs to build, run and test (what is missing only).
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev qt6-base-dev-tools libgl-dev libicu-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    fonts-ipafont-gothic qt6-translations-l10n locales
    # The faces the glyph tests draw the windows with, besides IPA.
    fonts-noto-cjk fonts-dejavu-core
    xvfb xauth xdotool x11-utils imagemagick libxcb1-dev libx11-dev xterm time
    # Reading the windows as a screen reader does.
    at-spi2-core python3-pyatspi dbus-daemon dbus-bin
    openbox weston xwayland
    # Two more window managers for the end-to-end tests.
    kwin-x11 xfwm4
    # What the options touch, seen from outside; the desktop entry's action
    # launched as a desktop does.
    strace python3-gi
    clang clang-tidy libclang-rt-dev valgrind
    desktop-file-utils appstream dpkg-dev file lintian man-db
    # The terminal table: every terminal of Debian 12 that registers itself as
    # x-terminal-emulator, and a session bus for each row.
    gnome-terminal lxterminal rxvt-unicode stterm alacritty kitty konsole mate-terminal
    xfce4-terminal qterminal tilix sakura terminator terminology dbus-daemon
)
run_only=(
    build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
    libicu-dev libxcb1-dev fonts-ipafont-gothic qt6-translations-l10n)
case "${1:-}" in
--run-only) packages=("${run_only[@]}") ;;
# Running it on a private virtual display, and taking pictures there.
--run-headless) packages=("${run_only[@]}" xvfb xauth xdotool x11-utils imagemagick openbox locales) ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qx installed || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
