#!/usr/bin/env bash
# Runs the fuzz targets for longer than ./test does.
#   tests/fuzz/run-long.sh SECONDS [TARGET...]     (default: every target, one after the other)
# Builds the `fuzz` preset, runs each target SECONDS on its seed corpus and the
# inputs kept from earlier runs (build/fuzz/tests/fuzz/corpus/<target>/, where
# new ones are added), and ends with a line per target: inputs run, and what
# was found. A finding's input is kept in build/fuzz/fuzz-artifacts/; run the
# target on that file to see it again. The exit status is 1 when anything was found.
set -uo pipefail
if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
  sed -n '2,3p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
seconds=$1
shift
cd "$(dirname "$0")/../.."
root=$PWD
fuzzdir=$root/tests/fuzz
build=$root/build/fuzz

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$fuzzdir"/*_fuzz.cpp; do
    name=$(basename "$f" _fuzz.cpp)
    targets+=("$name")
  done
fi

{ cmake --preset fuzz >/dev/null && cmake --build --preset fuzz --target "${targets[@]/#/fuzz_}"; } || exit 1
mkdir -p "$build/fuzz-logs"

status=0
summary=()
for name in "${targets[@]}"; do
  log=$build/fuzz-logs/$name.log
  echo "== $name: $seconds s"
  "$fuzzdir/run-target.sh" "$build/tests/fuzz/fuzz_$name" "$seconds" "$build/tests/fuzz/corpus/$name" \
    "$build/fuzz-artifacts/$name-" >"$log" 2>&1
  rc=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ $rc -eq 0 ]; then
    finding="nothing found"
  else
    status=1
    finding=$(grep -m1 -E 'ERROR: |runtime error|check failed|Assertion|deadly signal|timeout|out-of-memory' "$log")
    finding="FOUND: ${finding:-exit status $rc} (input: $(sed -n 's/.*Test unit written to //p' "$log" | tail -1); log: $log)"
  fi
  summary+=("$(printf '%-14s %12s inputs, %s' "$name" "${execs:-?}" "$finding")")
done
echo "== summary ($seconds s per target)"
printf '%s\n' "${summary[@]}"
exit $status
