#!/usr/bin/env bash
# Runs a command, the Windows build's test run, with Wine made ready in the Wine prefix of that
# build (DIR/wine, where the build's programs run: VELLUMIX_WINE_OWN_PREFIX) and kept so until the
# command ends. Exits with the command's status.
#
#   tests/windows/with_wine.sh DIR COMMAND [ARG...]
#   e.g. tests/windows/with_wine.sh build-windows ctest --preset windows --test-dir build-windows
#
# Two things of Wine's own would otherwise fail tests on a loaded machine:
# - its server ends a few seconds after its last program, and a program starting just then finds
#   it going ("recvmsg: Connection reset by peer"): the server is made persistent;
# - its service processes end a while after the last program too, and are started again by the
#   next, inheriting that program's output: ctest, waiting for the end of a test's output, waits
#   for them, past the test's timeout. A program of no use but to run is kept alive for the whole
#   run (cmd.exe waiting for a line on a pipe that never gets one), so the services never end.
# A server left from an earlier run in this prefix is ended first. On the way out the pipe's
# writer closes, which ends the waiting program wherever this script ends, and the server is
# ended with whatever still runs in the prefix.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 DIR COMMAND [ARG...]" >&2
  exit 2
fi
dir=$1
shift
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
# The settings the build's programs get from their emulator (CMakeLists.txt), for Wine's own
# programs run here.
export WINEPREFIX="$dir/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

trap 'wineserver -k 2>/dev/null || true' EXIT
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
# The first start of Wine creates the prefix, which takes a while: done once here, before any
# test's time starts running. Its chatter is kept and shown only if it fails.
if ! wineboot -i >"$dir/wineboot.log" 2>&1; then
  cat "$dir/wineboot.log" >&2
  exit 1
fi
# The server wineboot started is let end (with the services it started), and the persistent one
# takes its place; the server needs the prefix to exist.
wineserver -w
wineserver -p

fifo="$dir/wine-keeper.fifo"
log="$dir/wine-keeper.log"
rm -f "$fifo" "$log"
mkfifo "$fifo"
exec {keeper}<>"$fifo"
wine cmd.exe /c "echo running& set /p line=" <"$fifo" >"$log" 2>&1 {keeper}>&- &
tries=600 # 60 seconds
until grep -q running "$log" 2>/dev/null; do
  tries=$((tries - 1))
  if [ "$tries" -le 0 ]; then
    echo "Wine did not start its keeper program" >&2
    exit 1
  fi
  sleep 0.1
done

# The command does not hold the pipe's writer: the keeper ends with this script, not with
# whatever the command leaves behind.
status=0
"$@" {keeper}>&- || status=$?
exit "$status"
