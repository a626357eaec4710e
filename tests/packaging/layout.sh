# shellcheck shell=bash
# Shared by the packaging tests: what an install of Zolt holds, and small checks.
# Source it after setting app_id.
: "${app_id:?set app_id before sourcing layout.sh}"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Every file an install puts below its prefix, relative to it, sorted; $1
# "package" for the .deb, which has no list of its own files (dpkg keeps one).
expected_files() {
    {
        [ "${1:-}" = package ] || echo share/zolt/installed-files
        printf '%s\n' \
        bin/zolt \
        lib/zolt/ui/zolt-ui.so \
        libexec/zolt/zolt-exec \
        "share/applications/$app_id.desktop" \
        "share/icons/hicolor/16x16/apps/$app_id.png" \
        "share/icons/hicolor/32x32/apps/$app_id.png" \
        "share/icons/hicolor/48x48/apps/$app_id.png" \
        "share/icons/hicolor/scalable/apps/$app_id.svg" \
        "share/metainfo/$app_id.metainfo.xml" \
        share/man/man1/zolt.1.gz \
        share/doc/zolt/changelog.gz \
        share/doc/zolt/copyright
    } | LC_ALL=C sort
}

# Checks that the tree below $1 holds exactly the expected files, each of its
# kind; $2 as for expected_files.
check_layout() {
    local root=$1 kind=${2:-} actual size
    actual=$(cd "$root" && find . -type f -printf '%P\n' | LC_ALL=C sort)
    [ "$actual" = "$(expected_files "$kind")" ] ||
        fail "installed files differ from the expected ones:
$(diff <(expected_files "$kind") <(printf '%s\n' "$actual"))"
    [ -x "$root/bin/zolt" ] || fail "bin/zolt is not executable"
    file -b "$root/bin/zolt" | grep -q '^ELF' || fail "bin/zolt is no ELF program"
    [ -x "$root/libexec/zolt/zolt-exec" ] || fail "libexec/zolt/zolt-exec is not executable"
    file -b "$root/libexec/zolt/zolt-exec" | grep -q '^ELF' ||
        fail "libexec/zolt/zolt-exec is no ELF program"
    file -b "$root/lib/zolt/ui/zolt-ui.so" | grep -q '^ELF.* shared object' ||
        fail "lib/zolt/ui/zolt-ui.so is no shared object"
    # The program starts the drawn one before any window library is loaded:
    # it must not need the toolkit itself.
    readelf -d "$root/bin/zolt" | grep -q 'NEEDED.*libQt6' &&
        fail "bin/zolt needs the window toolkit: $(readelf -d "$root/bin/zolt" | grep NEEDED)"
    readelf -d "$root/lib/zolt/ui/zolt-ui.so" | grep -q 'NEEDED.*libQt6Widgets' ||
        fail "lib/zolt/ui/zolt-ui.so does not hold the windows"
    for size in 16 32 48; do
        file -b "$root/share/icons/hicolor/${size}x$size/apps/$app_id.png" |
            grep -q "^PNG image data, $size x $size," || fail "the $size px icon is no $size x $size PNG"
    done
    file -b "$root/share/icons/hicolor/scalable/apps/$app_id.svg" | grep -q '^SVG' ||
        fail "the scalable icon is no SVG"
}

# desktop-file-validate prints hints and warnings without failing: take any output as a fault.
validate_desktop_entry() {
    local report
    report=$(desktop-file-validate "$1" 2>&1) || fail "desktop-file-validate: $report"
    [ -z "$report" ] || fail "desktop-file-validate: $report"
}
