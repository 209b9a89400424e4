#!/bin/sh
# Builds the native preset and runs kv_bench, then prints the medians, the
# checksum ratios and the peak memory of a FileCrc32-only run.
# Usage: bench/run-bench.sh [build folder] [min time in seconds]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build/native"}
min_time=${2:-1}

cmake --preset native -B "$build" -S "$root" >/dev/null
cmake --build "$build" -j2 --target kv_bench >/dev/null
bench="$build/bench/kv_bench"
out=$(mktemp)
trap 'rm -f "$out"' EXIT

"$bench" --benchmark_min_time="$min_time" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$out" --benchmark_out_format=json >/dev/null 2>&1

python3 - "$out" <<'PY'
import json, sys
runs = {b["run_name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("aggregate_name") == "median"}
cpu = open('/proc/cpuinfo').read()
print(f"CPU: {cpu.split('model name')[1].split(':')[1].splitlines()[0].strip()}; "
      f"vpclmulqdq: {'yes' if ' vpclmulqdq' in cpu else 'no'}, avx512f: {'yes' if ' avx512f' in cpu else 'no'}")
for name, b in runs.items():
    rate = f"  {b['bytes_per_second'] / 1e6:8.0f} MB/s" if "bytes_per_second" in b else ""
    extra = "".join(f"  {k}={b[k]:g}" for k in ("largest_read_KiB", "entries") if k in b)
    label = f"  {b['label']}" if b.get("label") else ""
    print(f"{name:34} {b['real_time']:10.1f} {b['time_unit']} (cpu {b['cpu_time']:.1f}){rate}{extra}{label}")
# On a machine shared with other work the CPU time is the steadier measure.
ratio = lambda a, b, key: runs[b][key] / runs[a][key]
fast, zlib, zlib4, loop = ("BM_FileCrc32/real_time", "BM_ChunkedZlibCrc32/real_time",
                           "BM_ZlibCrc32_4MiBReads/real_time", "BM_ChunkedByteLoopCrc32/real_time")
for key in ("real_time", "cpu_time"):
    print(f"\n{key}: FileCrc32 / zlib chunked = {ratio(fast, zlib, key):.2f} (goal >= 2); "
          f"/ zlib in 4 MiB reads = {ratio(fast, zlib4, key):.2f} (goal >= 2.5); "
          f"/ byte loop chunked = {ratio(fast, loop, key):.1f} (goal >= 8)")
PY

# Peak resident memory of a process that only checksums the 256 MiB file.
/usr/bin/time -v "$bench" --benchmark_filter='^BM_FileCrc32' --benchmark_min_time=0.5 2>&1 >/dev/null |
  awk -F: '/Maximum resident set size/ { printf "FileCrc32 of the 256 MiB file: peak RSS of the whole process %.1f MiB\n", $2/1024 }'
