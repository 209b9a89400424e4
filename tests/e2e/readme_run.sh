#!/usr/bin/env bash
# The README's first command, run the way a new user runs it: `./run` from the
# source folder with no display set, until kv6's main window shows on the
# virtual display that ./run says it started; then everything it left running
# is ended with scripts/stop-wine, as the README tells users. A second start
# with a display set checks that ./run then uses that display and starts none.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
prefix=$root/build/win64/wineprefix
log=$root/build/win64/readme-run.log
mkdir -p "$root/build/win64"

fail() { echo "readme_run: $*" >&2; [ -f "$log" ] && sed 's/^/  run| /' "$log" >&2; cleanup; exit 1; }
cleanup() {
  [ -n "${runPid:-}" ] && kill -- -"$runPid" 2>/dev/null
  "$root/scripts/stop-wine" "$prefix"
  [ -n "${ownXvfb:-}" ] && kill "$ownXvfb" 2>/dev/null
  return 0
}

# Whether a Wine server of this prefix still runs (other prefixes may have theirs).
prefix_server_runs() {
  local pid
  for pid in $(pgrep wineserver); do
    if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$prefix"; then return 0; fi
  done
  return 1
}

# Waits until ./run (pid $runPid) shows kv6's main window on display $1, or fails.
wait_for_main_window() {
  local display=$1 second
  for second in $(seq 600); do
    if [ -n "$display" ] && DISPLAY=$display xdotool search --name '^Kelvane 6$' >/dev/null 2>&1; then return 0; fi
    kill -0 "$runPid" 2>/dev/null || fail "./run ended before kv6's window showed"
    sleep 1
    if [ -z "$display" ]; then
      display=$(sed -n 's/.*virtual display \(:[0-9]*\).*/\1/p' "$log" | head -n 1)
    fi
  done
  fail "kv6's main window did not show within 600 s (display '${display}')"
}

# 1. No display: ./run starts its own and says which.
"$root/scripts/stop-wine" "$prefix"
setsid env -u DISPLAY "$root/run" >"$log" 2>&1 </dev/null &
runPid=$!
wait_for_main_window ""
display=$(sed -n 's/.*virtual display \(:[0-9]*\).*/\1/p' "$log" | head -n 1)
[ -f "$prefix.xvfb" ] || fail "./run did not record the virtual display it started"
xvfbPid=$(cat "$prefix.xvfb")
"$root/scripts/stop-wine" "$prefix"
wait "$runPid" 2>/dev/null
runPid=""
if kill -0 "$xvfbPid" 2>/dev/null; then fail "scripts/stop-wine left the virtual display $display running"; fi
sleep 1
prefix_server_runs && fail "scripts/stop-wine left the Wine server of $prefix running"
echo "readme_run: ./run without a display showed kv6 on $display; scripts/stop-wine ended it"

# 2. A display is set (a user's desktop, here an Xvfb of the test's own).
num=$(( 500 + $$ % 300 ))
Xvfb ":$num" -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
ownXvfb=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$num" ] && break; sleep 0.1; done
setsid env DISPLAY=":$num" "$root/run" >"$log" 2>&1 </dev/null &
runPid=$!
wait_for_main_window ":$num"
grep -q 'virtual display' "$log" && fail "./run started a virtual display although one was set"
[ -f "$prefix.xvfb" ] && fail "./run recorded a virtual display although one was set"
cleanup
echo "readme_run: ./run with DISPLAY=:$num showed kv6 there"
echo "readme_run: 2 passed, 0 failed"
