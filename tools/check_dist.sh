#!/usr/bin/env bash
# Checks what make dist wrote into DIST_DIR (dist/ unless given): each
# archive holds exactly its members, with their modes, owners, times and
# line ends; SHA256SUMS checks; the package names its Depends and lintian
# finds no error in it; both programs say the version (kzr.exe under wine,
# where it is installed). Then the release is built again from a second
# clone of the same commit, in another folder, and must be the same bytes.
#
#   tools/check_dist.sh [DIST_DIR]
#
# JOBS is passed on to the second build. It says each fault it finds and
# ends with status 1 when there was one.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
dist=${1:-$top/dist}
[[ -d $dist ]] || {
    echo "check_dist: no folder $dist: run make dist first" >&2
    exit 1
}
dist=$(cd "$dist" && pwd)
cd "$top"
export TZ=UTC LC_ALL=C
work=$(mktemp -d "${TMPDIR:-/tmp}/kzr-check-dist.XXXXXX")
trap 'rm -rf "$work"' EXIT

faults=0
fault() {
    echo "check_dist: $*" >&2
    faults=$((faults + 1))
}
# Whether two listings are the same, and if not, how they differ.
same_list() {
    local what=$1 expected=$2 actual=$3
    if ! diff -u --label expected --label "$what" "$expected" "$actual" >"$work/diff"; then
        fault "$what is not as expected:"
        cat "$work/diff" >&2
    fi
}

read -r package version < <(git show HEAD:CMakeLists.txt |
    sed -n 's/^project(\([a-z][a-z0-9-]*\) VERSION \([0-9][0-9.]*\) .*/\1 \2/p') || true
[[ -n ${version:-} ]] || {
    echo "check_dist: no name and version in project() of CMakeLists.txt" >&2
    exit 1
}
commit_time=$(git log -1 --format=%ct)
epoch=${SOURCE_DATE_EPOCH:-$commit_time}
name=$package-$version
deb=${package}_${version}_$(dpkg --print-architecture).deb
tarball=$name.tar.gz
zipfile=$name-windows.zip

# The folder: the three archives and their sums, nothing else.
printf '%s\n' SHA256SUMS "$zipfile" "$tarball" "$deb" | sort >"$work/files.expected"
(cd "$dist" && find . -mindepth 1 -printf '%P\n' | sort) >"$work/files"
same_list "$dist" "$work/files.expected" "$work/files"
for file in "$tarball" "$zipfile" "$deb"; do
    [[ -f $dist/$file ]] || {
        echo "check_dist: $dist/$file is missing: run make dist first" >&2
        exit 1
    }
done

# SHA256SUMS: one line for every other file, and every sum right.
sort -k 2 "$dist/SHA256SUMS" | awk '{ print $2 }' >"$work/summed"
grep -vx SHA256SUMS "$work/files.expected" >"$work/summed.expected"
same_list SHA256SUMS "$work/summed.expected" "$work/summed"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fault "sha256sum -c SHA256SUMS fails"

# gzip keeps no name and no time (bytes 4 to 7, the time, are zero).
gzip_time() {
    od -An -tx1 -j4 -N4 | tr -d ' \n'
}
[[ $(gzip_time <"$dist/$tarball") == 00000000 ]] || fault "$tarball carries a gzip time"

# The source archive: the committed tree under one folder, the modes git
# gives, owned by 0/0, every time the commit's.
git ls-tree -r -t HEAD | awk -v prefix="$name/" '
    BEGIN { print "drwxr-xr-x 0/0 " prefix }
    $1 == "040000" { print "drwxr-xr-x 0/0 " prefix $4 "/" }
    $1 == "100644" { print "-rw-r--r-- 0/0 " prefix $4 }
    $1 == "100755" { print "-rwxr-xr-x 0/0 " prefix $4 }
    $1 == "120000" { print "lrwxrwxrwx 0/0 " prefix $4 }' | sort >"$work/tar.expected"
tar -tvzf "$dist/$tarball" --numeric-owner --full-time >"$work/tar.long"
awk '{ print $1, $2, $6 }' "$work/tar.long" | sort >"$work/tar.members"
same_list "$tarball" "$work/tar.expected" "$work/tar.members"
awk '{ print $4, $5 }' "$work/tar.long" | sort -u >"$work/tar.times"
date -d "@$commit_time" '+%Y-%m-%d %H:%M:%S' >"$work/tar.times.expected"
same_list "the times in $tarball" "$work/tar.times.expected" "$work/tar.times"

# The Windows zip: four members in this order, plain files with fixed
# modes, one time (a zip's times go in steps of two seconds).
printf '%s\n' '-rw-r--r-- LICENSE.txt' '-rw-r--r-- MANUAL.txt' '-rw-r--r-- README.txt' \
    '-rwxr-xr-x kzr.exe' >"$work/zip.expected"
unzip -Z -T "$dist/$zipfile" | awk '$3 == "unx" { print $1, $NF }' >"$work/zip.members"
same_list "$zipfile" "$work/zip.expected" "$work/zip.members"
while read -r stamp; do
    seconds=$(date -d "${stamp:0:8} ${stamp:9:2}:${stamp:11:2}:${stamp:13:2}" +%s)
    ((seconds - epoch <= 2 && epoch - seconds <= 2)) ||
        fault "$zipfile has a member of $stamp, not of the commit's time"
done < <(unzip -Z -T "$dist/$zipfile" | awk '$3 == "unx" { print $7 }' | sort -u)
mkdir "$work/zip"
unzip -q "$dist/$zipfile" -d "$work/zip"
# README.txt and LICENSE.txt are the committed texts with CR LF line ends.
for pair in README.md:README.txt LICENSE:LICENSE.txt; do
    git show "HEAD:${pair%%:*}" | sed 's/$/\r/' | cmp -s - "$work/zip/${pair#*:}" ||
        fault "${pair#*:} is not ${pair%%:*} of the commit with CR LF line ends"
done
# MANUAL.txt: the manual page as plain ASCII text within 80 columns, every
# line ended by CR LF, no overstrikes or escapes left.
manual=$work/zip/MANUAL.txt
grep -q "^Kazerin $version  " "$manual" || fault "MANUAL.txt is no manual page of Kazerin $version"
grep -qx $'NOTES\r' "$manual" || fault "MANUAL.txt has no NOTES"
[[ $(grep -c $'\r$' "$manual") == "$(wc -l <"$manual")" ]] || fault "MANUAL.txt has a line without CR LF"
! grep -q $'\r.' "$manual" || fault "MANUAL.txt has a CR inside a line"
! grep -qP '[^\x20-\x7e\r]' "$manual" || fault "MANUAL.txt has a byte that is no printable ASCII"
awk '{ sub(/\r$/, "") } length > 80 { print NR ": " $0 }' "$manual" >"$work/wide"
[[ ! -s $work/wide ]] || fault "MANUAL.txt has lines wider than 80 columns: $(cat "$work/wide")"
# kzr.exe: a 64-bit Windows console program with no link time in it.
exe=$work/zip/kzr.exe
pe=$(od -An -tu4 -j60 -N4 "$exe" | tr -d ' ')
[[ $(head -c 2 "$exe") == MZ && $(od -An -tx1 -j"$pe" -N6 "$exe" | tr -d ' \n') == 504500006486 ]] ||
    fault "kzr.exe is no x86-64 Windows program"
[[ $(od -An -tx1 -j$((pe + 8)) -N4 "$exe" | tr -d ' \n') == 00000000 ]] || fault "kzr.exe carries the time of its link"
# It runs: where wine is installed (as for make test-windows), on a wine
# prefix of its own.
if command -v wine >/dev/null 2>&1; then
    exe_version=$(tests/windows/with_wine.sh wine "$exe" --version 2>&1 | head -n 1 | tr -d '\r')
    [[ $exe_version == "kzr (Kazerin) $version" ]] || fault "kzr.exe --version under wine says: $exe_version"
else
    echo "check_dist: wine is not installed: kzr.exe is not run"
fi

# The Debian package: exactly these paths, owned by root, the modes fixed,
# every time the commit's.
cat >"$work/deb.expected" <<EOF
drwxr-xr-x root/root ./
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/kzr
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/bash-completion/
drwxr-xr-x root/root ./usr/share/bash-completion/completions/
-rw-r--r-- root/root ./usr/share/bash-completion/completions/kzr
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/$package/
-rw-r--r-- root/root ./usr/share/doc/$package/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/$package/copyright
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/kzr.1.gz
EOF
dpkg-deb -c "$dist/$deb" >"$work/deb.long"
awk '{ print $1, $2, $6 }' "$work/deb.long" >"$work/deb.members"
same_list "$deb" "$work/deb.expected" "$work/deb.members"
awk '{ print $4, $5 }' "$work/deb.long" | sort -u >"$work/deb.times"
date -d "@$epoch" '+%Y-%m-%d %H:%M' >"$work/deb.times.expected"
same_list "the times in $deb" "$work/deb.times.expected" "$work/deb.times"
[[ $(dpkg-deb -f "$dist/$deb" Package Version | tr '\n' ' ') == "Package: $package Version: $version " ]] ||
    fault "$deb is not the package $package of version $version"
dpkg-deb -f "$dist/$deb" Depends | grep -q '^libc6 (>= [0-9.]*)' ||
    fault "$deb names no Depends on the C library: $(dpkg-deb -f "$dist/$deb" Depends)"
dpkg-deb -x "$dist/$deb" "$work/deb"
[[ $("$work/deb/usr/bin/kzr" --version | head -n 1) == "kzr (Kazerin) $version" ]] ||
    fault "the package's kzr is not version $version"
readelf -S "$work/deb/usr/bin/kzr" | grep -q '\.symtab' && fault "the package's kzr is not stripped"
for gz in man/man1/kzr.1.gz doc/$package/changelog.gz; do
    [[ $(gzip_time <"$work/deb/usr/share/$gz") == 00000000 ]] || fault "$gz carries a gzip time"
done
zcat "$work/deb/usr/share/man/man1/kzr.1.gz" | grep -q "^\.TH KZR 1 .* \"Kazerin $version\"" ||
    fault "the package's manual page is not that of Kazerin $version"
cmp -s completions/kzr "$work/deb/usr/share/bash-completion/completions/kzr" ||
    fault "the package's completion is not completions/kzr"
head -n 1 "$work/deb/usr/share/doc/$package/copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fault "the package's copyright is not in Debian's machine-readable format"
# lintian leaves files of its own in TMPDIR: here they go with the rest.
mkdir "$work/lintian.tmp"
TMPDIR=$work/lintian.tmp lintian --fail-on error "$dist/$deb" >"$work/lintian" 2>&1 || {
    fault "lintian finds errors in $deb:"
    cat "$work/lintian" >&2
}

# The same commit, cloned into another folder and built there, gives the
# same bytes.
clone=$work/clone
git init -q "$clone"
git -C "$clone" fetch -q "$top" HEAD
git -C "$clone" -c advice.detachedHead=false checkout -q FETCH_HEAD
make -C "$clone" dist JOBS="${JOBS:-$(nproc)}" >"$work/second-run.log" 2>&1 || {
    cat "$work/second-run.log" >&2
    fault "make dist failed in a second clone"
}
for file in "$tarball" "$zipfile" "$deb" SHA256SUMS; do
    cmp -s "$dist/$file" "$clone/dist/$file" || fault "$file differs when built again from $clone"
done

if ((faults > 0)); then
    echo "check_dist: $faults faults in $dist" >&2
    exit 1
fi
echo "check_dist: $dist holds the release of Kazerin $version, the same bytes when built again"
