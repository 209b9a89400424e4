#!/bin/sh
# Resident memory of kvguard under Wine. Starts the guard from a private copy of
# the install folder with both surveillances on, lets it run a few checks, and
# prints what Linux counts for its process (Wine's own libraries included).
# Usage: bench/guard-memory.sh [install folder] [seconds]
set -eu
cd "$(dirname "$0")/.."
dist=${1:-build/win64/dist}
seconds=${2:-20}
. scripts/wine-env
kv_wine_setup "$PWD/build/win64/wineprefix"

folder=$(mktemp -d /tmp/kvguard-mem.XXXXXX)
trap 'rm -rf "$folder"' EXIT
cp -r "$dist"/. "$folder"/
wine reg add 'HKLM\Software\Kelvane\6' /v 'Surveillance Autostart' /t REG_DWORD /d 1 /f >/dev/null 2>&1
wine reg add 'HKLM\Software\Kelvane\6' /v 'Surveillance Processes' /t REG_DWORD /d 1 /f >/dev/null 2>&1

wine "$folder/kvguard.exe" </dev/null >/dev/null 2>&1 &
sleep "$seconds"

# The Linux process whose command line names our copy's kvguard.exe.
name=$(basename "$folder")
pid=""
for dir in /proc/[0-9]*; do
  line=$( (tr '\0' ' ' <"$dir/cmdline") 2>/dev/null || true)
  case $line in *"$name"*kvguard.exe*) pid=${dir#/proc/} ;; esac
done
if [ -z "$pid" ]; then echo "kvguard did not start" >&2; exit 1; fi

grep -E '^(VmRSS|VmHWM|RssAnon|RssFile)' "/proc/$pid/status"
grep -E '^(Pss|Private_Clean|Private_Dirty):' "/proc/$pid/smaps_rollup" 2>/dev/null || true
kill "$pid"
wine reg delete 'HKLM\Software\Kelvane\6' /v 'Surveillance Autostart' /f >/dev/null 2>&1 || true
wine reg delete 'HKLM\Software\Kelvane\6' /v 'Surveillance Processes' /f >/dev/null 2>&1 || true
