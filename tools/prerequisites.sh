#!/bin/sh
# The packages each use of the project needs, by their Debian and Ubuntu
# names, in one list: the Makefile runs this before it configures, CI
# before it builds, and the README shows the lists.
#
#   tools/prerequisites.sh SET...           installs what is missing
#   tools/prerequisites.sh --check SET...   exit status 0 when nothing is missing
#   tools/prerequisites.sh --list SET...    the packages, on one line
#   tools/prerequisites.sh --sets           the sets, one a line
#   --again WHAT (before the rest)          what the messages say to run again
#                                           once the packages are in
#
# A SET is one of the sets below, or a package of one. With everything
# there it is silent and fast: it looks for files and commands only. When
# something is missing on Debian or Ubuntu it says which packages and
# installs them with apt-get, as root or through sudo, waiting for another
# package manager that holds the lock; elsewhere it names them and stops.
set -u

# The sets, one a line: the name, what uses it, and the packages, where
# @SET stands for that set's packages. libclang-rt-dev stands for
# libFuzzer's runtime for the clang that is installed, which Debian packages
# apart from clang. The suite builds GoogleTest from its sources
# (googletest) when the library (libgtest-dev) is not installed, strace
# counts the program's writes to the terminal, and libvterm reads them back
# as a terminal does.
SETS='
run      | make run, make install           | cmake g++ make libncurses-dev nlohmann-json3-dev
test     | make test                        | @run tmux ncurses-term googletest strace libvterm-dev
clang    | make test-clang                  | clang
bench    | make bench                       | @run libbenchmark-dev
fuzz     | make fuzz                        | @run clang libclang-rt-dev libvterm-dev
format   | make format-check                | clang-format
tidy     | make tidy                        | @run clang-tidy
coverage | make coverage                    | @test gcovr
windows  | make windows, make test-windows  | cmake make g++-mingw-w64-x86-64-posix wine wine64 googletest
dist     | make dist, tools/check_dist.sh   | @run g++-mingw-w64-x86-64-posix git dpkg-dev lintian zip unzip groff-base bsdextrautils
ci       | .ci/run                          | @test mandoc @format @tidy @coverage @clang @fuzz @windows @dist
'

# Where the files that show a package are looked for: the host's own tree
# unless the tests give one of theirs.
root=${KZR_PREREQUISITES_ROOT-}

stop() {
    echo "prerequisites: $*" >&2
    exit 1
}

set_names() { echo "$SETS" | sed -n 's/^\([a-z][a-z]*\) *|.*/\1/p'; }

# "what uses it | packages" of a set; nothing for a name that is no set.
set_line() {
    case $1 in
    '' | *[!a-z]*) return 1 ;;
    esac
    echo "$SETS" | sed -n "s/^$1 *| *//p"
}

# The packages of a set, one a line, with its sets' packages in their place.
packages_of() {
    line=$(set_line "$1")
    [ -n "$line" ] || return 1
    for word in ${line#*|}; do
        case $word in
        @*) packages_of "${word#@}" ;;
        *) echo "$word" ;;
        esac
    done
}

# libFuzzer's runtime for the clang that is installed, else for the
# distribution's default clang.
fuzzer_runtime() {
    if command -v clang++ >/dev/null 2>&1; then
        echo "libclang-rt-$(clang++ -dumpversion | sed 's/\..*//')-dev"
    else
        echo libclang-rt-dev
    fi
}

any_file() {
    for file in "$@"; do
        [ -e "$file" ] && return 0
    done
    return 1
}

# Whether the package is there, by a file or command it brings.
present() {
    case $1 in
    g++) command -v g++ >/dev/null 2>&1 ;;
    clang) command -v clang++ >/dev/null 2>&1 ;;
    libncurses-dev) any_file "$root"/usr/include/ncursesw/curses.h "$root"/usr/include/ncurses.h ;;
    nlohmann-json3-dev) any_file "$root"/usr/include/nlohmann/json.hpp ;;
    ncurses-term) any_file "$root"/usr/share/terminfo/p/putty "$root"/lib/terminfo/p/putty ;;
    googletest) any_file "$root"/usr/src/googletest/CMakeLists.txt "$root"/usr/include/gtest/gtest.h ;;
    libbenchmark-dev) any_file "$root"/usr/include/benchmark/benchmark.h ;;
    libvterm-dev) any_file "$root"/usr/include/vterm.h ;;
    libclang-rt-*)
        case $1 in
        libclang-rt-dev) version='*' ;; # the default clang's, whichever it is
        *)
            version=${1#libclang-rt-}
            version=${version%-dev} ;;
        esac
        # shellcheck disable=SC2086 # the version may be a pattern
        any_file "$root"/usr/lib/llvm-$version/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a ;;
    g++-mingw-w64-x86-64-posix) command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 ;;
    wine64) command -v wine64 >/dev/null 2>&1 || any_file "$root"/usr/lib/wine/wine64 ;;
    dpkg-dev) command -v dpkg-shlibdeps >/dev/null 2>&1 ;;
    groff-base) command -v groff >/dev/null 2>&1 ;;
    bsdextrautils) command -v col >/dev/null 2>&1 ;;
    *) command -v "$1" >/dev/null 2>&1 ;;
    esac
}

help() {
    sed -n '2,17s/^# \{0,1\}//p' "$0"
    echo
    echo "The sets and what uses them:"
    for set in $(set_names); do
        line=$(set_line "$set")
        printf '  %-9s %s\n' "$set" "$(echo "${line%%|*}" | sed 's/ *$//')"
    done
}

again="tools/prerequisites.sh $*"
mode=install
while [ $# -gt 0 ]; do
    case $1 in
    --again)
        [ $# -ge 2 ] || stop "--again takes what to run again"
        again=$2
        shift 2 ;;
    --check | --list)
        mode=${1#--}
        shift ;;
    --sets)
        set_names
        exit 0 ;;
    -h | --help)
        help
        exit 0 ;;
    *) break ;;
    esac
done
# shellcheck disable=SC2046,SC2005 # one line a set, on one line
sets=$(echo $(set_names))
[ $# -gt 0 ] || stop "no set given (the sets: $sets)"

wanted=
for set in "$@"; do
    if [ -n "$(set_line "$set")" ]; then
        wanted="$wanted $(packages_of "$set")"
        continue
    fi
    # A package of one of the sets, the runtime by any of its names.
    # shellcheck disable=SC2046,SC2005 # one line a package, on one line
    case " $(echo $(for s in $sets; do packages_of "$s"; done)) " in
    *" $set "*) ;;
    *)
        case $set in
        libclang-rt-[0-9]*-dev) ;;
        *) stop "unknown set or package $set (the sets: $sets)" ;;
        esac ;;
    esac
    wanted="$wanted $set"
done
# Each package once, in the order first named; clang++ is asked which
# runtime it takes only when a set wants one.
packages=
for package in $wanted; do
    [ "$package" = libclang-rt-dev ] && package=$(fuzzer_runtime)
    case " $packages " in
    *" $package "*) ;;
    *) packages="${packages:+$packages }$package" ;;
    esac
done

if [ "$mode" = list ]; then
    echo "$packages"
    exit 0
fi

missing=
for package in $packages; do
    present "$package" || missing="${missing:+$missing }$package"
done
[ -z "$missing" ] && exit 0
[ "$mode" = check ] && exit 1

command -v apt-get >/dev/null 2>&1 ||
    stop "missing: $missing. These are the Debian and Ubuntu names: install the same with this system's package manager, then run $again again."
if [ "$(id -u)" = 0 ]; then
    as_root=
elif command -v sudo >/dev/null 2>&1; then
    as_root=sudo
else
    stop "missing: $missing. Install them as root (apt-get install $missing), then run $again again."
fi
echo "prerequisites: missing: $missing"
echo "prerequisites: installing them: ${as_root:+$as_root }apt-get install $missing"
export DEBIAN_FRONTEND=noninteractive
# A fresh machine often runs a package manager of its own at boot: its lock
# is waited for, up to ten minutes, rather than failed on at once.
lock_wait=DPkg::Lock::Timeout=600
$as_root apt-get -o "$lock_wait" update -q || stop "apt-get update failed; install these, then run $again again: $missing"
# shellcheck disable=SC2086 # one word a package
$as_root apt-get -o "$lock_wait" install -y -q --no-install-recommends $missing ||
    stop "apt-get install failed; install these, then run $again again: $missing"

still=
for package in $missing; do
    present "$package" || still="${still:+$still }$package"
done
[ -z "$still" ] || stop "still missing after apt-get install: $still; install these, then run $again again."
echo "prerequisites: installed: $missing"
