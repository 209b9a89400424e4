#!/bin/sh
# The guard's CPU time at rest under Wine on a machine with 300 start-up files
# of 200 MB in all (the user's Startup folder, each checksummed), and its
# resident memory. Starts the guard from a private copy of the install folder
# with the autostart surveillance on, waits for its first rounds, then counts
# the user and system time Linux charges to its process over `seconds`.
# Usage: bench/guard-rest-cpu.sh [install folder] [seconds] [files] [kB per file]
set -eu
cd "$(dirname "$0")/.."
dist=${1:-build/win64/dist}
seconds=${2:-60}
files=${3:-300}
kb=${4:-683}
. scripts/wine-env
kv_wine_setup "$PWD/build/win64/wineprefix"

folder=$(mktemp -d /tmp/kvguard-cpu.XXXXXX)
startup_win=$(wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' /v Startup 2>/dev/null |
  tr -d '\r' | sed -n 's/.*REG_SZ[[:space:]]*//p')
startup=$(winepath -u "$startup_win" 2>/dev/null)
mkdir -p "$startup"
cleanup() {
  rm -rf "$folder"
  rm -f "$startup"/kvbench_*.exe
  wine reg delete 'HKLM\Software\Kelvane\6' /v 'Surveillance Autostart' /f >/dev/null 2>&1 || true
}
trap cleanup EXIT
cp -r "$dist"/. "$folder"/
i=0
while [ "$i" -lt "$files" ]; do
  head -c $((kb * 1024)) /dev/urandom >"$startup/kvbench_$i.exe"
  i=$((i + 1))
done
wine reg add 'HKLM\Software\Kelvane\6' /v 'Surveillance Autostart' /t REG_DWORD /d 1 /f >/dev/null 2>&1

wine "$folder/kvguard.exe" </dev/null >/dev/null 2>&1 &
name=$(basename "$folder")
pid=""
tries=0
while [ -z "$pid" ] && [ "$tries" -lt 60 ]; do
  sleep 1
  tries=$((tries + 1))
  for dir in /proc/[0-9]*; do
    line=$( (tr '\0' ' ' <"$dir/cmdline") 2>/dev/null || true)
    case $line in *"$name"*kvguard.exe*) pid=${dir#/proc/} ;; esac
  done
done
if [ -z "$pid" ]; then echo "kvguard did not start" >&2; exit 1; fi
# The start and the first snapshot read everything once; rest begins after.
sleep 20
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep "$seconds"
after=$(ticks)
echo "files=$files size_kb=$((files * kb)) seconds=$seconds"
awk -v b="$before" -v a="$after" -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "cpu_seconds=%.2f cpu_percent=%.2f per_10_min=%.1f s\n", (a-b)/hz, 100*(a-b)/hz/s, (a-b)/hz*600/s }'
grep -E '^(VmRSS|VmHWM)' "/proc/$pid/status"
kill "$pid"
