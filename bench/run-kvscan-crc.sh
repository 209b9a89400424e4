#!/bin/sh
# kvscan.exe under Wine, checksumming a 2 GiB startup-folder target that sits
# in the page cache, against a zlib reader in 4 MiB blocks (kv_crc_read.exe)
# run the same way. Prints the medians of several rounds and the ratios.
# Usage: bench/run-kvscan-crc.sh [build folder] [rounds]
#   KEEP=1 keeps the 2 GiB file (in the benchmark's own prefix) for the next run;
#   FILL=small writes it in small blocks instead of 4 MiB ones (see below).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build/win64"}
rounds=${2:-5}

cmake --preset win64 -B "$build" -S "$root" >/dev/null
cmake --build "$build" -j2 --target kvscan kv_crc_read >/dev/null
build=$(cd "$build" && pwd)  # Wine wants absolute paths; the runs change folder
kvscan="$build/dist/kvscan.exe"
reader="$build/bench/win/kv_crc_read.exe"

# A prefix of its own: the tests' prefix must never see a 2 GiB startup file.
prefix="$build/bench-wineprefix"
. "$root/scripts/wine-env"
kv_wine_setup "$prefix"
startup_win=$(wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' /v Startup |
  tr -d '\r' | sed -n 's/^ *Startup *REG_SZ *//p')
startup=$(winepath -u "$startup_win" 2>/dev/null)
mkdir -p "$startup"
big="$startup/kvbench-2g.bin"
aside="$prefix/drive_c/kvbench-2g.bin"
tiny="$prefix/drive_c/kvbench-tiny.bin"
out=$(mktemp -d)
cleanup() {
  [ -f "$aside" ] && mv "$aside" "$big"
  [ "${KEEP:-0}" = 1 ] || rm -f "$big" "$prefix/kvbench-2g.fill"
  rm -rf "$out" "$tiny"
  kv_wine_teardown "$prefix"
}
trap cleanup EXIT

size=$((2 * 1024 * 1024 * 1024))
# How the file is written decides how Linux caches it, and that decides the
# cost of every read (the copy out of the page cache): written in 4 MiB blocks
# it lands in large folios and copies out about four times faster here than
# written in the small blocks of `head -c` (FILL=small, for comparison).
fill=${FILL:-large}
if [ "$(stat -c %s "$big" 2>/dev/null || echo 0)" != "$size" ] || [ "$(cat "$prefix/kvbench-2g.fill" 2>/dev/null)" != "$fill" ]; then
  if [ "$fill" = small ]; then
    head -c "$size" /dev/urandom >"$big"
  else
    dd if=/dev/urandom of="$big" bs=4M count=$((size / 4194304)) iflag=fullblock status=none
  fi
  echo "$fill" >"$prefix/kvbench-2g.fill"
fi
printf x >"$tiny"
cat "$big" >/dev/null  # into the page cache

# One timed process: wall, user, system seconds and peak resident KiB of the
# Wine process, then whatever it printed. Bounded: no run may hang the bench.
timed() {
  label=$1; shift
  /usr/bin/time -f "$label %e %U %S %M" -a -o "$out/times" timeout 300 "$@" >"$out/last" 2>/dev/null || {
    echo "run failed: $label" >&2; exit 1; }
}

inprocess() {  # label, then the reader's arguments: runs it and keeps its line
  label=$1; shift
  timeout 300 wine "$reader" "$@" >"$out/last" 2>/dev/null && [ -s "$out/last" ] || return 0  # method not on this CPU
  printf '%s %s\n' "$label" "$(cat "$out/last")" >>"$out/inprocess"
}

for round in $(seq "$rounds"); do
  # kvscan takes the bare name of a plain startup file from its current folder.
  (cd "$startup" && timed kvscan wine "$kvscan")
  grep '"kvbench-2g.bin"' "$out/last" | sed 's/.*"Checksum":\([0-9]*\).*/\1/' >>"$out/kvscan-crc"
  mv "$big" "$aside"
  (cd "$startup" && timed kvscan_empty wine "$kvscan")
  mv "$aside" "$big"
  timed zlib wine "$reader" zlib "$startup_win\\kvbench-2g.bin" 4096
  printf 'zlib %s\n' "$(cat "$out/last")" >>"$out/inprocess"
  timed zlib_tiny wine "$reader" zlib 'C:\kvbench-tiny.bin' 4096
  # In process only: FileCrc32 as kvscan calls it, and the 128 KiB read loop
  # with each folding width forced.
  inprocess FileCrc32 kv "$startup_win\\kvbench-2g.bin"
  for width in table 128 256 512; do
    inprocess "fold-$width" fold "$startup_win\\kvbench-2g.bin" 128 "$width"
  done
  echo "round $round of $rounds done" >&2
done

python3 - "$out" <<'PY'
import statistics, sys
out = sys.argv[1]
median = statistics.median
runs = {}
for line in open(f"{out}/times"):
    label, wall, user, system, rss = line.split()
    runs.setdefault(label, []).append((float(wall), float(user) + float(system), int(rss) / 1024))
med = lambda label, i: median(r[i] for r in runs[label])
# label method CRC wall W ms cpu C ms R MB/s peak P MiB <checksum method>
inproc = {}
for line in open(f"{out}/inprocess"):
    f = line.split()
    inproc.setdefault(f[0], []).append((float(f[4]) / 1000, float(f[7]) / 1000, f[2], " ".join(f[14:])))
crcs = {label: {r[2] for r in rows} for label, rows in inproc.items()}
crcs["kvscan"] = {format(int(c), "08X") for c in open(f"{out}/kvscan-crc").read().split()}
cpu = open("/proc/cpuinfo").read()
print(f"CPU: {cpu.split('model name')[1].split(':')[1].splitlines()[0].strip()}; "
      f"vpclmulqdq: {'yes' if ' vpclmulqdq' in cpu else 'no'}, avx512f: {'yes' if ' avx512f' in cpu else 'no'}; "
      f"FileCrc32 takes: {inproc['FileCrc32'][0][3]}")
same = len(set().union(*crcs.values())) == 1
print(f"CRC-32 of the file: {', '.join(f'{k} {sorted(v)}' for k, v in crcs.items())}"
      + ("" if same else "  MISMATCH"))
ratio = lambda a, b: a / b if b > 0 else float("nan")
print(f"\nwhole Wine processes, medians of {len(runs['kvscan'])} rounds (seconds; peak RSS in MiB)")
print(f"{'':34}{'wall':>8}{'cpu':>8}{'peak':>8}")
for label, text in [("kvscan", "kvscan, 2 GiB startup file"), ("kvscan_empty", "kvscan, without it"),
                    ("zlib", "zlib reader, 4 MiB blocks"), ("zlib_tiny", "zlib reader, 1-byte file")]:
    print(f"{text:34}{med(label, 0):8.2f}{med(label, 1):8.2f}{med(label, 2):8.1f}")
for i, name in [(0, "wall"), (1, "cpu")]:
    whole = ratio(med("zlib", i), med("kvscan", i))
    share = ratio(med("zlib", i) - med("zlib_tiny", i), med("kvscan", i) - med("kvscan_empty", i))
    print(f"  zlib / kvscan, {name:4}: whole processes {whole:.2f}; the checksum alone "
          f"(each minus its run without the 2 GiB) {share:.2f}")
print(f"  kvscan's peak RSS with the file minus without: {med('kvscan', 2) - med('kvscan_empty', 2):.1f} MiB")
print(f"\nin process (timed inside the reader), medians; ratio = zlib in 4 MiB blocks / this")
print(f"{'':34}{'wall':>8}{'cpu':>8}{'ratio wall':>12}{'ratio cpu':>11}")
zw, zc = (median(r[i] for r in inproc["zlib"]) for i in (0, 1))
for label, rows in inproc.items():
    w, c = (median(r[i] for r in rows) for i in (0, 1))
    print(f"{label + ' (' + rows[0][3] + ')':34}{w:8.2f}{c:8.2f}{ratio(zw, w):12.2f}{ratio(zc, c):11.2f}")
PY
