#!/bin/sh
# The manual page as man shows it on an 80-column terminal: no line wider.
# Run as
#   sh manual_width.sh <kzr.1>
# exit status 77 (skipped) where man is not installed.
command -v man >/dev/null 2>&1 || exit 77
shown=$(MANWIDTH=80 LC_ALL=C.UTF-8 man -l "$1" 2>/dev/null) || exit 1
wide=$(printf '%s\n' "$shown" | LC_ALL=C.UTF-8 grep -E '^.{81,}')
[ -z "$wide" ] && exit 0
echo "lines wider than 80 columns:"
printf '%s\n' "$wide"
exit 1
