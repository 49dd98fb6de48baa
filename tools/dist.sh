#!/usr/bin/env bash
# The release archives of the last commit, written into OUT_DIR (make dist
# gives dist/):
#
#   kazerin-VERSION.tar.gz           the committed tree, as git archive has it
#   kazerin-VERSION-windows.zip      kzr.exe, README.txt, LICENSE.txt and the
#                                    manual page as MANUAL.txt, all CR LF
#   kazerin_VERSION_ARCH.deb         the program, its manual page and completion
#   SHA256SUMS                       for sha256sum -c
#
#   tools/dist.sh OUT_DIR
#
# Everything is built from the source archive itself, unpacked into the
# build folder, so no uncommitted change reaches any of them. Two runs on
# one commit give the same bytes, from any clone: the times are the last
# commit's (SOURCE_DATE_EPOCH, unless the caller sets it), the members are
# sorted, their owners and modes fixed, and no build path is kept.
# DIST_BUILD and DIST_WINDOWS_BUILD name the build folders (build-dist and
# build-dist-windows), JOBS the parallel jobs, CMAKE_FLAGS more options for
# both builds.
set -euo pipefail

[[ $# -eq 1 ]] || {
    echo "usage: tools/dist.sh OUT_DIR" >&2
    exit 1
}
top=$(cd "$(dirname "$0")/.." && pwd)
# Both build folders are emptied first: only names of build folders, as
# .gitignore has them, are taken.
for folder in "${DIST_BUILD:=build-dist}" "${DIST_WINDOWS_BUILD:=build-dist-windows}"; do
    [[ $folder =~ ^build[A-Za-z0-9_.-]*$ ]] || {
        echo "dist: $folder is no build folder's name (build, then letters, digits, '-', '_' or '.')" >&2
        exit 1
    }
done
out=$1
mkdir -p "$out"
out=$(cd "$out" && pwd)
cd "$top"
build=$top/$DIST_BUILD
windows_build=$top/$DIST_WINDOWS_BUILD
jobs=${JOBS:-$(nproc)}
read -r -a cmake_flags <<<"${CMAKE_FLAGS:-}"

SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export SOURCE_DATE_EPOCH
# zip keeps local times; every other tool here is told the time in UTC.
export TZ=UTC LC_ALL=C

# The package's name and version from the one place they live, project()
# of CMakeLists.txt, as committed.
read -r package version < <(git show HEAD:CMakeLists.txt |
    sed -n 's/^project(\([a-z][a-z0-9-]*\) VERSION \([0-9][0-9.]*\) .*/\1 \2/p') || true
[[ -n ${version:-} ]] || {
    echo "dist: no name and version in project() of CMakeLists.txt" >&2
    exit 1
}
name=$package-$version
git diff --quiet HEAD -- ||
    echo "dist: the tree has changes not committed: the release is of commit $(git rev-parse --short HEAD) without them" >&2
# The package's maintainer: whoever made the commit released, unless
# KZR_MAINTAINER says otherwise.
maintainer=${KZR_MAINTAINER:-$(git log -1 --format='%an <%ae>')}

rm -f "$out/$name.tar.gz" "$out/$name-windows.zip" "$out/${package}"_*.deb "$out/SHA256SUMS"
rm -rf "$build" "$windows_build"
mkdir -p "$build" "$windows_build"

# The source archive. git archive writes the same tar for a commit; its
# file modes are set here, not left to the caller's tar.umask.
git -c tar.umask=0022 archive --format=tar --prefix="$name/" HEAD | gzip -9n >"$out/$name.tar.gz"
source=$build/$name
tar -xzf "$out/$name.tar.gz" -C "$build"

# What the zip's and the package's members share: folders and programs
# 0755, every other file 0644, and every time the commit's.
settle() {
    find "$1" -type d -exec chmod 0755 {} +
    find "$1" -type f -exec chmod 0644 {} +
    for program in "${@:2}"; do
        chmod 0755 "$program"
    done
    find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

crlf() {
    sed 's/\r*$/\r/' "$1" >"$2"
}

# The Debian package: the program built as Debian builds its own (every
# hardening flag of the distribution), optimised as a release, and
# stripped as its packages are, down to the compiler's notes.
native=$build/native
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S "$source" -B "$native" -DCMAKE_BUILD_TYPE=Release -DKZR_TESTS=OFF -DKZR_REPRODUCIBLE=ON \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" "${cmake_flags[@]}"
cmake --build "$native" -j "$jobs" --target kzr
stage=$build/deb/debian/$package
doc=$stage/usr/share/doc/$package
DESTDIR=$stage cmake --install "$native" --prefix /usr --strip
strip --remove-section=.comment --remove-section=.note "$stage/usr/bin/kzr"
gzip -9n "$stage/usr/share/man/man1/kzr.1"
mkdir -p "$doc"
{
    echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
    echo "Upstream-Name: Kazerin"
    echo
    echo "Files: *"
    echo "Copyright: $(sed -n 's/^Copyright (c) //p' "$source/LICENSE")"
    echo "License: Expat"
    echo
    echo "License: Expat"
    # The licence's text, its paragraphs parted by lines of one dot.
    sed -n '/^Permission/,$p' "$source/LICENSE" | sed 's/^$/./; s/^/ /'
} >"$doc/copyright"
date_rfc=$(date -R -d "@$SOURCE_DATE_EPOCH")
control=$build/deb/debian
mkdir -p "$control"
{
    echo "$package ($version) unstable; urgency=medium"
    echo
    echo "  * Release $version."
    echo
    echo " -- $maintainer  $date_rfc"
} >"$control/changelog"
gzip -9n <"$control/changelog" >"$doc/changelog.gz"
cat >"$control/control" <<EOF
Source: $package
Section: utils
Priority: optional
Maintainer: $maintainer
Standards-Version: 4.6.2
Rules-Requires-Root: no

Package: $package
Architecture: any
Depends: \${shlibs:Depends}
Description: sysop's browser of a bulletin-board system's data files
 kzr shows a BBS's users, message conferences and file areas on an
 80 x 25 screen of framed windows in the PC colours: a paged user list
 with a detail view, a search by name, an overview by security level,
 a plain-text report, and the users each area's access file flags.
 .
 Its script modes write the report, export the records as JSON or CSV,
 and say what the program finds in a node directory, for cron jobs. It
 never changes a BBS file.
EOF
settle "$stage" "$stage/usr/bin/kzr"
(
    cd "$build/deb"
    # Depends from the libraries the program links, as Debian's own
    # packages have it.
    mkdir "debian/$package/DEBIAN"
    dpkg-shlibdeps -Tdebian/substvars "debian/$package/usr/bin/kzr"
    dpkg-gencontrol -p"$package" -P"debian/$package" -Tdebian/substvars -fdebian/files
)
(cd "$stage" && find usr -type f | sort | xargs md5sum >DEBIAN/md5sums)
chmod 0755 "$stage/DEBIAN"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
touch -d "@$SOURCE_DATE_EPOCH" "$stage/DEBIAN" "$stage/DEBIAN"/*
deb=${package}_${version}_$(dpkg --print-architecture).deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$out/$deb"

# The Windows zip: the static cross build, and beside it the texts a
# Windows sysop opens in Notepad, CR LF; the manual page as plain text of
# 80 columns, without the overstrikes of bold and underline.
cmake -S "$source" -B "$windows_build" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DKZR_TESTS=OFF -DKZR_REPRODUCIBLE=ON "${cmake_flags[@]}"
cmake --build "$windows_build" -j "$jobs" --target kzr
zip_stage=$build/zip
mkdir -p "$zip_stage"
cp "$windows_build/kzr.exe" "$zip_stage/kzr.exe"
crlf "$source/README.md" "$zip_stage/README.txt"
crlf "$source/LICENSE" "$zip_stage/LICENSE.txt"
groff -t -mandoc -Tascii -rLL=80n -rLT=80n -P-c "$native/kzr.1" | col -bx >"$build/MANUAL.txt"
crlf "$build/MANUAL.txt" "$zip_stage/MANUAL.txt"
settle "$zip_stage" "$zip_stage/kzr.exe"
(
    cd "$zip_stage"
    # -X leaves out the owners and the extra times; -D the folder entry.
    zip -q -X -D -9 "$out/$name-windows.zip" LICENSE.txt MANUAL.txt README.txt kzr.exe
)

(
    cd "$out"
    sha256sum "$name.tar.gz" "$name-windows.zip" "$deb" | sort -k 2 >SHA256SUMS
)
echo "dist: written into $out:"
(cd "$out" && ls -l "$name.tar.gz" "$name-windows.zip" "$deb" SHA256SUMS)
