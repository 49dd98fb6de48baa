#!/bin/sh
# The packages each use of the project needs, by their Debian and Ubuntu
# names, in one list: the Makefile runs this before it configures, CI
# before it builds, and the README shows the lists.
#
#   tools/prerequisites.sh SET...           installs what is missing
#   tools/prerequisites.sh --check SET...   exit status 0 when nothing is missing
#   tools/prerequisites.sh --list SET...    the packages, on one line
#
# A SET is one of the sets below, or a package of one. With everything
# there it is silent and fast: it looks for files and commands only. When
# something is missing on Debian or Ubuntu it says which packages and
# installs them with apt-get, as root or through sudo; elsewhere it names
# them and stops.
set -u

# The packages of each set.
packages_of() {
    case $1 in
    # Building and starting the program.
    run) echo cmake g++ make libncurses-dev nlohmann-json3-dev ;;
    # The test suite; GoogleTest is built from its sources when the
    # library (libgtest-dev) is not installed, strace counts the
    # program's writes to the terminal and libvterm reads them back as a
    # terminal does.
    test) echo "$(packages_of run) tmux ncurses-term googletest strace libvterm-dev" ;;
    # The suite built with clang.
    clang) echo clang ;;
    bench) echo "$(packages_of run) libbenchmark-dev" ;;
    # The libFuzzer targets: clang and libFuzzer's runtime, which Debian
    # packages apart from clang.
    fuzz) echo "$(packages_of run) clang $(fuzzer_runtime) libvterm-dev" ;;
    # The layout check of the sources (make format-check).
    format) echo clang-format ;;
    # Everything .ci/run does: the suite with g++ and clang, the manual
    # page's lint, the layout check, the fuzz targets, the Windows build.
    ci) echo "$(packages_of test) mandoc $(packages_of format) $(packages_of fuzz) $(packages_of windows)" ;;
    # The Windows build, cross-compiled, and its tests under wine.
    windows) echo cmake make g++-mingw-w64-x86-64-posix wine wine64 googletest ;;
    *) return 1 ;;
    esac
}

# libFuzzer's runtime for the clang that is installed, else for the
# distribution's default clang.
fuzzer_runtime() {
    if command -v clang++ >/dev/null 2>&1; then
        echo "libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev"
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
    libncurses-dev) any_file /usr/include/ncursesw/curses.h /usr/include/ncurses.h ;;
    nlohmann-json3-dev) any_file /usr/include/nlohmann/json.hpp ;;
    ncurses-term) any_file /usr/share/terminfo/p/putty /lib/terminfo/p/putty ;;
    googletest) any_file /usr/src/googletest/CMakeLists.txt /usr/include/gtest/gtest.h ;;
    libbenchmark-dev) any_file /usr/include/benchmark/benchmark.h ;;
    libvterm-dev) any_file /usr/include/vterm.h ;;
    libclang-rt-*) # the unversioned name stands for the default clang
        version=${1#libclang-rt-}
        version=${version%-dev}
        [ -z "$version" ] && version='*'
        # shellcheck disable=SC2086 # the version may be a pattern
        any_file /usr/lib/llvm-$version/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a ;;
    g++-mingw-w64-x86-64-posix) command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 ;;
    wine64) command -v wine64 >/dev/null 2>&1 || any_file /usr/lib/wine/wine64 ;;
    *) command -v "$1" >/dev/null 2>&1 ;;
    esac
}

stop() {
    echo "prerequisites: $*" >&2
    exit 1
}

mode=install
case ${1:-} in
--check | --list)
    mode=${1#--}
    shift ;;
-h | --help)
    sed -n '2,14s/^# \{0,1\}//p' "$0"
    exit 0 ;;
esac
sets="run test clang bench fuzz format ci windows"
[ $# -gt 0 ] || stop "no set given (the sets: $sets)"

known=
for set in $sets; do
    known="$known $(packages_of "$set")"
done
wanted=
for set in "$@"; do
    case " $sets " in
    *" $set "*) wanted="$wanted $(packages_of "$set")" ;;
    *)
        case " $known " in
        *" $set "*) wanted="$wanted $set" ;;
        *) stop "unknown set or package $set (the sets: $sets)" ;;
        esac ;;
    esac
done
# Each package once, in the order first named.
packages=
for package in $wanted; do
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
    stop "missing: $missing. These are the Debian and Ubuntu names: install the same with this system's package manager, then run make again."
if [ "$(id -u)" = 0 ]; then
    as_root=
elif command -v sudo >/dev/null 2>&1; then
    as_root=sudo
else
    stop "missing: $missing. Install them as root (apt-get install $missing), then run make again."
fi
echo "prerequisites: missing: $missing"
echo "prerequisites: installing them: ${as_root:+$as_root }apt-get install $missing"
export DEBIAN_FRONTEND=noninteractive
$as_root apt-get update -q || stop "apt-get update failed"
# shellcheck disable=SC2086 # one word a package
$as_root apt-get install -y -q --no-install-recommends $missing ||
    stop "apt-get install failed; install these, then run make again: $missing"

still=
for package in $missing; do
    present "$package" || still="${still:+$still }$package"
done
[ -z "$still" ] || stop "still missing after apt-get install: $still"
echo "prerequisites: installed: $missing"
