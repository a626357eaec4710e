#!/usr/bin/env bash
# The .deb: CPack builds it from this build into a temporary folder; unpacked with
# dpkg-deb -x it holds the installed layout under /usr, and it depends on the
# Qt 6 and ICU runtime packages. lintian finds no error and no warning in it, and
# its manual page and changelog read back. Depends names each package once,
# Qt's platform plugins among them.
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
# The package names alone, one a line.
names=$(tr ',' '\n' <<<"$depends" | sed -E 's/^ *//; s/[ (].*//')
# qt6-qpa-plugins: Qt's platform plugins, which it loads and no linker sees.
for package in libqt6widgets6 libqt6gui6 libqt6core6 libicu72 qt6-qpa-plugins; do
    grep -qx "$package" <<<"$names" || fail "Depends lacks $package: $depends"
done
[ -z "$(sort <<<"$names" | uniq -d)" ] || fail "Depends names a package twice: $depends"
# The package's version is the program's file version; what it shows is the
# shown version, as the manual page and the metainfo say.
man_footer=$(zcat "$build/packaging/zolt.1.gz" | sed -n 's/^\.TH ZOLT 1 "[^"]*" "\([^"]*\)".*/\1/p')
[ "$man_footer" = "$(cd "$work" && "$build/app/zolt" --version)" ] ||
    fail "the manual page's footer says '$man_footer', zolt --version '$("$build/app/zolt" --version)'"

dpkg-deb -x "$deb" "$work/root"
check_layout "$work/root/usr" package
[ -z "$(find "$work/root" -mindepth 1 -maxdepth 1 ! -name usr)" ] ||
    fail "files outside /usr: $(find "$work/root" -mindepth 1 -maxdepth 1)"
entry="$work/root/usr/share/applications/$app_id.desktop"
validate_desktop_entry "$entry"
grep -qx 'Exec=/usr/bin/zolt' "$entry" || fail "Exec does not name /usr/bin/zolt: $(grep Exec "$entry")"
# Informational tags may stay; run as root, lintian also says it would rather not.
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
    fail "lintian: $(grep -v 'root privileges' "$work/lintian.log")"
man -l "$work/root/usr/share/man/man1/zolt.1.gz" 2>&1 | grep -q 'zolt - start a program' ||
    fail "the manual page does not read back: $(man -l "$work/root/usr/share/man/man1/zolt.1.gz" 2>&1 | head -5)"
zcat "$work/root/usr/share/doc/zolt/changelog.gz" | head -n1 | grep -qx "zolt ($version) unstable; urgency=medium" ||
    fail "changelog: $(zcat "$work/root/usr/share/doc/zolt/changelog.gz" | head -n1)"
echo "PASS: deb"
