#!/usr/bin/env bash
# The .deb: CPack builds it from this build into a temporary folder; unpacked with
# dpkg-deb -x it holds the installed layout under /usr, and it depends on the
# Qt 6 and ICU runtime packages.
#
#   deb.sh BUILD_DIR APP_ID VERSION
set -euo pipefail

build=$(realpath "$1")
app_id=$2
version=$3
here=$(dirname "$(realpath "$0")")
# shellcheck source=layout.sh
. "$here/layout.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$work/cpack.log")"
deb="$work/out/zolt_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $deb: $(ls "$work/out")"

[ "$(dpkg-deb -f "$deb" Package)" = zolt ] || fail "package name $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 libqt6gui6 libqt6core6 libicu72; do
    # A whole package name in the comma-separated list, with or without a version.
    tr ',' '\n' <<<"$depends" | grep -qE "^ *$package( |\$)" || fail "Depends lacks $package: $depends"
done

dpkg-deb -x "$deb" "$work/root"
check_layout "$work/root/usr"
[ -z "$(find "$work/root" -mindepth 1 -maxdepth 1 ! -name usr)" ] ||
    fail "files outside /usr: $(find "$work/root" -mindepth 1 -maxdepth 1)"
entry="$work/root/usr/share/applications/$app_id.desktop"
validate_desktop_entry "$entry"
grep -qx 'Exec=/usr/bin/zolt' "$entry" || fail "Exec does not name /usr/bin/zolt: $(grep Exec "$entry")"
echo "PASS: deb"
