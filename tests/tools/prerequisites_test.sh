#!/bin/sh
# tools/prerequisites.sh on a machine of the test's own: a PATH of fake
# apt-get, sudo, id and clang++ that log their calls, and a tree of its
# own for the files that show a package. Nothing is installed; the log says
# what would have been. Run as
#   sh prerequisites_test.sh <tools/prerequisites.sh>
set -u
script=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/kzr-prerequisites.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
trap 'exit 1' HUP INT TERM
mkdir -p "$work/bin" "$work/clang/bin" "$work/root"

fake() {
    printf '#!/bin/sh\n%s\n' "$2" >"$1"
    chmod +x "$1"
}
# shellcheck disable=SC2016 # what the fakes expand, they expand when run
{
    fake "$work/bin/apt-get" 'echo "apt-get $*" >>"$FAKE_LOG"'
    fake "$work/bin/sudo" 'echo "sudo $*" >>"$FAKE_LOG"'
    fake "$work/bin/id" '[ "$1" = -u ] && echo "$FAKE_UID"'
    fake "$work/clang/bin/clang++" 'echo "clang++ $*" >>"$FAKE_LOG"; echo 19.1.7'
}
# The one tool of the host's the script runs.
ln -s "$(command -v sed)" "$work/bin/sed"

failed=0
# expect CASE WHAT GOT WANTED
expect() {
    if [ "$3" = "$4" ]; then
        echo "ok   $1: $2"
    else
        printf 'FAIL %s: %s\n  got:    %s\n  wanted: %s\n' "$1" "$2" "$3" "$4"
        failed=1
    fi
}

# run [clang] [user] [no-apt] -- ARGS: the script on the fake machine;
# sets status, out, err and calls (the fakes' log, one line a call).
run() {
    path=$work/bin
    uid=0
    while [ "$1" != -- ]; do
        case $1 in
        clang) path=$work/clang/bin:$path ;;
        user) uid=1000 ;;
        no-apt) mv "$work/bin/apt-get" "$work/apt-get.away" ;;
        esac
        shift
    done
    shift
    : >"$work/log"
    out=$(env -i PATH="$path" KZR_PREREQUISITES_ROOT="$work/root" FAKE_LOG="$work/log" FAKE_UID=$uid \
        /bin/sh "$script" "$@" 2>"$work/err")
    status=$?
    err=$(cat "$work/err")
    calls=$(cat "$work/log")
    [ -e "$work/apt-get.away" ] && mv "$work/apt-get.away" "$work/bin/apt-get"
    return 0
}

# Every set's packages, each once, in the order first named (with clang 19
# installed, whose runtime fuzz takes).
runtime=libclang-rt-19-dev
run_list="cmake g++ make libncurses-dev nlohmann-json3-dev"
test_list="$run_list tmux ncurses-term googletest strace libvterm-dev"
windows_list="cmake make g++-mingw-w64-x86-64-posix wine wine64 googletest"
while read -r set packages; do
    [ -n "$set" ] || continue
    run clang -- --list "$set"
    expect "list $set" packages "$status $out" "0 $packages"
done <<EOF
run $run_list
test $test_list
clang clang
bench $run_list libbenchmark-dev
fuzz $run_list clang $runtime libvterm-dev
format clang-format
tidy $run_list clang-tidy
coverage $test_list gcovr
windows $windows_list
dist $run_list g++-mingw-w64-x86-64-posix git dpkg-dev lintian zip unzip groff-base bsdextrautils
ci $test_list mandoc clang-format clang-tidy gcovr clang $runtime g++-mingw-w64-x86-64-posix wine wine64 git dpkg-dev lintian zip unzip groff-base bsdextrautils
EOF
run clang -- --sets
# shellcheck disable=SC2086,SC2116 # one line a set, on one line
expect "sets" "every set listed" "$(echo $out)" "run test clang bench fuzz format tidy coverage windows dist ci"
run -- --help
for set in run test clang bench fuzz format tidy coverage windows dist ci; do
    case $out in
    *"
  $set "*) ;;
    *) expect "help" "names the set $set" "$out" "a line for $set" ;;
    esac
done

# Two sets that share packages, and a package of one: each named once.
run clang -- --list test windows cmake
expect "list test windows" packages "$out" "$test_list g++-mingw-w64-x86-64-posix wine wine64"

# clang++ is asked only for a set that takes libFuzzer's runtime; without
# it the runtime is the default clang's.
run clang -- --list test windows
expect "clang++ for test" calls "$calls" ""
run clang -- --list fuzz
expect "clang++ for fuzz" calls "$calls" "clang++ -dumpversion"
run -- --list fuzz
expect "fuzz without clang" packages "$out" "$run_list clang libclang-rt-dev libvterm-dev"
run -- --list nothing
expect "unknown set" status "$status" 1

# --check says, and installs nothing.
run -- --check test
expect "check, missing" status "$status" 1
expect "check, missing" calls "$calls" ""

# The unversioned runtime is found by any clang's, the versioned one by
# its own version's.
fuzzer=$work/root/usr/lib/llvm-19/lib/clang/19/lib/linux
mkdir -p "$fuzzer"
: >"$fuzzer/libclang_rt.fuzzer-x86_64.a"
run -- --check libclang-rt-dev
expect "unversioned runtime" status "$status" 0
run -- --check libclang-rt-19-dev
expect "runtime 19" status "$status" 0
run -- --check libclang-rt-18-dev
expect "runtime 18" status "$status" 1
run -- fuzz
expect "fuzz, runtime there" calls "$calls" "apt-get -o DPkg::Lock::Timeout=600 update -q
apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends $run_list clang libvterm-dev"
rm -rf "$work/root/usr"

# Installing waits for another package manager's lock, installs each
# package once, and says what to run again when it cannot.
run -- --again "make test" test windows
expect "install as root" calls "$calls" "apt-get -o DPkg::Lock::Timeout=600 update -q
apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends $test_list g++-mingw-w64-x86-64-posix wine wine64"
expect "install as root" status "$status" 1
case $err in
*"still missing after apt-get install: "*"then run make test again."*) ;;
*) expect "install as root" "message" "$err" "still missing ..., then run make test again." ;;
esac
run user -- windows
expect "install through sudo" calls "$calls" "sudo apt-get -o DPkg::Lock::Timeout=600 update -q
sudo apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends $windows_list"
run no-apt -- --again .ci/run ci
expect "no apt-get" status "$status" 1
expect "no apt-get" calls "$calls" ""
case $err in
*"missing: $test_list "*"then run .ci/run again."*) ;;
*) expect "no apt-get" "message" "$err" "missing: ..., then run .ci/run again." ;;
esac
run no-apt -- format
case $err in
*"then run tools/prerequisites.sh format again."*) ;;
*) expect "no apt-get, no caller" "message" "$err" "..., then run tools/prerequisites.sh format again." ;;
esac

exit $failed
