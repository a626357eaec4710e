#!/usr/bin/env bash
# The house's rules, checked on the tree and the built code:
#   layers         arrows point one way (app -> ui -> launchlist -> platform),
#                  and inside launchlist/ each room includes only the rooms
#                  below it: trust, store, discover, start, edit;
#   system-calls   launchlist/'s objects call nothing of the system: the only
#                  C functions they import are the C++ runtime's (its
#                  reference counts' single-thread flag included) and memory
#                  and string helpers, and no C++ library part that asks the
#                  system (files, clocks, randomness from the kernel, threads);
#   one-walk       no code but the walk (platform/PathWalk.cpp) resolves a
#                  path by name: no object of the archives given imports a
#                  call that does (stat, lstat, realpath, readlink, open,
#                  opendir, access, statfs, fopen, chdir, std::filesystem,
#                  file streams), and no source passes AT_FDCWD to an *at call.
# Usage: house.sh layers SOURCE_DIR | house.sh system-calls LIBZOLT_LAUNCHLIST.a |
#        house.sh one-walk SOURCE_DIR ARCHIVE...
set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

layers() {
    local src=$1 bad=0 file include room rank own
    cd "$src"
    # The floors: what each may include from the project.
    check_floor() {
        local folder=$1 allowed=$2
        while IFS=: read -r file include; do
            if ! [[ $include =~ ^($allowed)/ ]]; then
                echo "$file includes $include" >&2
                bad=1
            fi
        done < <(grep -rHo '#include "[a-z]*/[^"]*"' "$folder" | sed 's/#include "\(.*\)"/\1/')
    }
    check_floor platform 'platform'
    check_floor launchlist 'launchlist|platform'
    check_floor ui 'ui|launchlist|platform'
    # No toolkit below the windows.
    if grep -rlE '#include <Q|#include "Q' platform launchlist; then
        echo "a toolkit header below ui/" >&2
        bad=1
    fi
    # The rooms of launchlist/, lowest first.
    local rooms=(trust store discover start edit)
    for ((own = 0; own < ${#rooms[@]}; own++)); do
        while IFS=: read -r file include; do
            room=${include#launchlist/}
            room=${room%%/*}
            rank=-1
            for ((i = 0; i < ${#rooms[@]}; i++)); do
                [ "${rooms[i]}" = "$room" ] && rank=$i
            done
            if [ "$rank" -lt 0 ] || [ "$rank" -gt "$own" ]; then
                echo "$file includes $include: ${rooms[own]}/ may include only rooms below it" >&2
                bad=1
            fi
        done < <(grep -rHo '#include "launchlist/[^"]*"' "launchlist/${rooms[own]}" |
            sed 's/#include "\(.*\)"/\1/')
    done
    for file in launchlist/*; do
        [ -d "$file" ] || [ "$(basename "$file")" = CMakeLists.txt ] ||
            { echo "$file stands in no room" >&2; bad=1; }
    done
    [ "$bad" -eq 0 ] || fail "an arrow points the wrong way"
}

system_calls() {
    local archive=$1 symbols bad
    command -v nm >/dev/null || fail "no nm to read $archive"
    symbols=$(nm -u --format=just-symbols "$archive" | sort -u)
    [ -n "$symbols" ] || fail "$archive imports nothing: not the library that was meant"
    # C functions: the C++ runtime and pure memory and string helpers only.
    bad=$(grep -v '^_Z' <<<"$symbols" | grep -vxE \
        '_GLOBAL_OFFSET_TABLE_|_Unwind_Resume|__libc_single_threaded|__cxa_[a-z_]+|__dso_handle|__gxx_personality_v0|__stack_chk_fail|__tls_get_addr|__asan_[a-zA-Z0-9_]+|__ubsan_[a-zA-Z0-9_]+|__sanitizer_[a-zA-Z0-9_]+|__sancov_[a-zA-Z0-9_]+|mem(chr|cmp|cpy|move|set)|str(len|cmp|ncmp|chr)|__assert_fail' || true)
    # C++ library parts that ask the system.
    bad+=$(grep -E '^_Z.*(filesystem|random_device|basic_filebuf|basic_[io]?fstream|system_clock3now|steady_clock3now|this_thread|6thread)' <<<"$symbols" || true)
    if [ -n "$bad" ]; then
        echo "launchlist/ calls the system through:" >&2
        c++filt <<<"$bad" >&2
        fail "a system call in launchlist/: ask for the fact through platform/"
    fi
}

one_walk() {
    local src=$1 archive bad=""
    shift
    command -v nm >/dev/null || fail "no nm to read the archives"
    for archive in "$@"; do
        local imports
        imports=$(nm -u -A "$archive" | sed 's/^[^:]*\.a://')
        [ -n "$imports" ] || fail "$archive imports nothing: not the library that was meant"
        # member: U symbol, the walk's own object left out.
        bad+=$(grep -v '^PathWalk\.cpp\.o:' <<<"$imports" | awk '{print $1, $NF}' |
            grep -E ' (l?stat(64)?|__(l|f)?xstat(64)?|realpath|readlink|open(64)?|opendir|e?access|euidaccess|statv?fs(64)?|fopen(64)?|chdir)$' || true)$'\n'
        bad+=$(grep -v '^PathWalk\.cpp\.o:' <<<"$imports" | awk '{print $1, $NF}' |
            grep -E ' _Z.*(filesystem|basic_filebuf|basic_[io]?fstream)' || true)$'\n'
    done
    bad=$(grep -v '^$' <<<"$bad" || true)
    if [ -n "$bad" ]; then
        echo "resolved by name outside the walk:" >&2
        c++filt <<<"$bad" >&2
        fail "a look at a path outside the walk: go through platform/PathWalk"
    fi
    local named
    named=$(cd "$src" && grep -rn 'AT_FDCWD' platform launchlist app ui --include='*.cpp' \
        --include='*.hpp' | grep -v '^platform/PathWalk\.cpp:' || true)
    [ -z "$named" ] || {
        echo "$named" >&2
        fail "an *at call from the working folder outside the walk"
    }
}

mode=${1:-}
case "$mode" in
layers) layers "$2" ;;
system-calls) system_calls "$2" ;;
one-walk)
    shift
    one_walk "$@"
    ;;
*) fail "usage: $0 layers SOURCE_DIR | system-calls ARCHIVE | one-walk SOURCE_DIR ARCHIVE..." ;;
esac
echo "PASS: $mode"
