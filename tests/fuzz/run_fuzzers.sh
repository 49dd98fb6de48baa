#!/usr/bin/env bash
# run_fuzzers.sh [BUILD_DIR [SECONDS [LIBFUZZER_OPTION...]]]
#
# Runs every fuzz target of a fuzz build (`make fuzz`, build-fuzz by
# default) for a bounded time each (60 s by default) on a copy of its seed
# corpus in a temporary directory, so that the inputs it finds stay out of
# the checkout. An input that breaks a target is kept in
# BUILD_DIR/fuzz-artifacts/ and makes the run fail.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-build-fuzz}"
seconds="${2:-60}"
shift $(( $# < 2 ? $# : 2 ))

artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
work="$(mktemp -d "${TMPDIR:-/tmp}/kzr-fuzz-run.XXXXXX")"
trap 'rm -rf "$work"' EXIT

status=0
for corpus in "$here"/corpus/*/; do
  target="$(basename "$corpus")"
  fuzzer="$build/tests/fuzz/kzr_fuzz_$target"
  if [ ! -x "$fuzzer" ]; then
    echo "run_fuzzers: $fuzzer is missing (make fuzz builds it)" >&2
    exit 2
  fi
  cp -r "$corpus" "$work/$target"
  echo "== $target: ${seconds}s"
  # The scratch node directories of the targets go into the work directory
  # too, so that none is left behind when an input breaks a target.
  if ! TMPDIR="$work" "$fuzzer" -max_total_time="$seconds" -max_len=8192 -timeout=20 \
      -print_final_stats=1 -artifact_prefix="$artifacts/$target-" "$@" "$work/$target"; then
    echo "run_fuzzers: $target failed; its input is in $artifacts/" >&2
    status=1
  fi
done
exit "$status"
