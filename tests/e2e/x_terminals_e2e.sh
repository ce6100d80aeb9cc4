#!/usr/bin/env bash
# The customer example in real X terminal emulators, xterm, st and rxvt-unicode, on a virtual X
# display, with its keys pressed as X key events: the keys reach the program only as the emulator
# turns them into bytes, keypad transmit mode and its terminfo entry included.
#
#   tests/e2e/x_terminals_e2e.sh PROGRAM
#
# In each emulator, on the Name field ("Dorvane Supplies", 24 columns, overwrite mode at first):
# Home, Delete (orvane...), Insert then M (Morvane...), End then Z (inserted on the last column),
# and Ctrl-End, which saves. The program's standard output goes to a file (the form itself goes
# to the terminal), and the report in it must hold the edited name and the way the read ended,
# with exit status 0.
#
# Every wait is bounded and generous, for a loaded machine. The X server and the emulators this
# script starts are ended on the way out.
# Exit status: 0 passed, 1 failed, 77 Xvfb, xterm, stterm, urxvt or xdotool missing (ctest:
# skipped).
set -uo pipefail

[ $# -eq 1 ] || { echo "usage: $0 PROGRAM" >&2; exit 2; }
for tool in Xvfb xterm stterm urxvt xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed: skipped" >&2
    exit 77
  fi
done

PROGRAM=$(realpath "$1")
WORK=$(mktemp -d)
XVFB_PID=
TERMINAL_PID=
# shellcheck disable=SC2317  # run by the EXIT trap
cleanup() {
  [ -n "$TERMINAL_PID" ] && kill "$TERMINAL_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

export LC_ALL=C.UTF-8
# The emulators set TERM for the program themselves; no terminfo search of this shell's leaks in.
unset TERMINFO TERMINFO_DIRS

failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

# until_ok SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds; false on timeout.
until_ok() {
  local tries=$(($1 * 20))
  shift
  while ! "$@" 2>/dev/null; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.05
  done
}

# A display of its own: Xvfb picks a free number and writes it to the descriptor given.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB_PID=$!
if ! until_ok 60 test -s "$WORK/display"; then
  echo "FAIL: Xvfb did not start: $(cat "$WORK/xvfb.log")" >&2
  exit 1
fi
DISPLAY=:$(tr -d '\n' <"$WORK/display")
export DISPLAY

# What the emulator runs: the program with its output to a file, its tty's name first, so that
# its modes can be watched, and its exit status last.
cat >"$WORK/wrap.sh" <<'EOF'
#!/bin/sh
tty >"$2/tty"
"$1" >"$2/out.txt" 2>"$2/err.txt"
echo $? >"$2/status.tmp"
mv "$2/status.tmp" "$2/status"
EOF
chmod +x "$WORK/wrap.sh"

# True once the terminal at DIR/tty is out of canonical mode: the program has taken it.
# shellcheck disable=SC2317  # called through until_ok
taken() { stty -F "$(cat "$1/tty")" -a | grep -qw -- -icanon; }

# run_in NAME COMMAND...: starts the emulator COMMAND (the wrapper's arguments follow it), finds
# its window by the unique title, presses the keys there, and checks what the program wrote.
run_in() {
  local name=$1 dir="$WORK/$1"
  shift
  mkdir -p "$dir"
  local title="vellumix-e2e-$name-$$"
  "$@" "$title" "$WORK/wrap.sh" "$PROGRAM" "$dir" >"$dir/emulator.log" 2>&1 &
  TERMINAL_PID=$!

  local window
  window=$(timeout 60 xdotool search --sync --name "^$title\$" | head -n1)
  if [ -z "$window" ]; then
    fail "$name: no window appeared"
    return
  fi
  if ! until_ok 60 taken "$dir"; then
    fail "$name: the program did not take the terminal"
    return
  fi
  # No window manager: the focus goes where it is put, and the pointer stays on the window.
  xdotool windowfocus --sync "$window"
  xdotool mousemove --sync --window "$window" 20 20
  # Key events through the X server (XTEST), as a keyboard makes them: the emulators ignore
  # events sent to a window directly.
  xdotool key --delay 80 Down Home Delete Insert
  xdotool type --delay 80 M
  xdotool key --delay 80 End
  xdotool type --delay 80 Z
  xdotool key --delay 80 ctrl+End

  if ! until_ok 60 test -s "$dir/status"; then
    fail "$name: the program did not end after Ctrl-End"
    return
  fi
  wait "$TERMINAL_PID" 2>/dev/null
  TERMINAL_PID=
  [ "$(cat "$dir/status")" = 0 ] ||
    fail "$name: exit status $(cat "$dir/status"), want 0: $(cat "$dir/err.txt")"
  grep -qxF "Name          [Morvane Supplies       Z]" "$dir/out.txt" ||
    fail "$name: the edited name is wrong: $(grep '^Name' "$dir/out.txt")"
  grep -qxF "Read ended by Ctrl-End, changed (Readkey 270)" "$dir/out.txt" ||
    fail "$name: how the read ended: $(grep '^Read' "$dir/out.txt")"
  grep -qxF "Street        [12 Rue du Port]" "$dir/out.txt" ||
    fail "$name: a field not edited changed: $(grep '^Street' "$dir/out.txt")"
  [ "$failed" -eq 0 ] && echo "$name: passed"
}

# Each emulator in its own way of naming the window and the command; run by run_in.
# shellcheck disable=SC2317
xterm_cmd() { exec xterm -geometry 80x25 -title "$1" -e "${@:2}"; }
# shellcheck disable=SC2317
st_cmd() { exec stterm -g 80x25 -t "$1" -e "${@:2}"; }
# shellcheck disable=SC2317
urxvt_cmd() { exec urxvt -geometry 80x25 -title "$1" -e "${@:2}"; }

run_in xterm xterm_cmd
run_in st st_cmd
run_in urxvt urxvt_cmd

exit "$failed"
