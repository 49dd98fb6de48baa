#!/bin/sh
# Runs a command with a wine prefix of its own: made once, in a temporary
# folder, for everything the command runs under wine, then its server ended
# and the folder removed, however the command ends. Usage:
#   tests/windows/with_wine.sh COMMAND [ARG...]
set -eu
prefix=$(mktemp -d "${TMPDIR:-/tmp}/kzr-wine-XXXXXX")
# The server's socket folder, which wine names after the prefix's device
# and inode in a folder of its own under TMPDIR, and leaves there.
server=server-$(stat -c %D "$prefix")-$(printf %x "$(stat -c %i "$prefix")")
finish() {
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX=$prefix wineserver -w >/dev/null 2>&1 || true
    rm -rf "$prefix"
    for folder in "${TMPDIR:-/tmp}"/wine-*/"$server"; do
        [ -d "$folder" ] || continue
        rm -rf "$folder"
        rmdir "${folder%/*}" 2>/dev/null || true
    done
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win64
# No window system: wine's console draws on the terminal it runs in.
unset DISPLAY WAYLAND_DISPLAY
# The first start makes the prefix; the runs after it start at once. The
# services the first start leaves running are let finish first: a program
# started while they still run may not start at all.
wine wineboot --init >/dev/null 2>&1
wineserver -w
"$@"
