#!/usr/bin/env bash
# Runs one fuzz target, for ctest and run-long.sh:
#   run-target.sh BINARY SECONDS CORPUS ARTIFACT_PREFIX [fresh]
# over its seeds (tests/fuzz/corpus/<target>/, only read) and the inputs in
# CORPUS, where new ones go ("fresh": emptied first), then SECONDS on new
# inputs, with the target's word list (tests/fuzz/<target>.dict) when it has one.
set -u
binary=$1 seconds=$2 corpus=$3 artifacts=$4
here=$(cd "$(dirname "$0")" && pwd)
name=$(basename "$binary")
name=${name#fuzz_}
[ "${5:-}" = fresh ] && rm -rf "$corpus"
mkdir -p "$corpus" "$(dirname "$artifacts")"
dict=()
[ -f "$here/$name.dict" ] && dict=("-dict=$here/$name.dict")
exec "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$artifacts" "${dict[@]}" "$corpus" "$here/corpus/$name"
