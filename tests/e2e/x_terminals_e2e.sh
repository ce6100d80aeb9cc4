#!/usr/bin/env bash
# The customer example in real X terminal emulators, xterm, st, rxvt-unicode and kitty, on a
# virtual X display, with its keys pressed as X key events: the keys reach the program only as the
# emulator turns them into bytes, keypad transmit mode and its terminfo entry included.
#
#   tests/e2e/x_terminals_e2e.sh PROGRAM
#
# In each emulator, on the Name field ("Dorvane Supplies", 24 columns, overwrite mode at first):
# Home, Delete (orvane...), Insert then M (Morvane...), End then Z (inserted on the last column),
# and Ctrl-End, which saves. The program's standard output goes to a file (the form itself goes
# to the terminal), and the report in it must hold the edited name and the way the read ended,
# with exit status 0.
#
# kitty speaks the keyboard protocol: there the program runs under script(1), which records the
# bytes that pass each way and when, so that the test sees the protocol turned on (kitty asked for
# its flags, its answer, the disambiguate flag pushed, and popped on the way out); and a second
# run, where Esc alone ends the read, sees kitty send Esc as CSI 27 u and the program give the
# terminal back at once, without the 25 ms wait for a lone Esc; in a third, Ctrl-C (CSI 99;5u
# there) ends the program by SIGINT. Each kitty run presses its keys only once kitty is seen to
# send them in the protocol's forms (protocol_in_force). kitty draws with OpenGL: on the
# virtual display that is Mesa's software renderer. Where kitty is not installed, or cannot open a
# window here, its runs are skipped and the script says so.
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
# kitty on the X display, whatever display server the machine has besides.
unset WAYLAND_DISPLAY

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

# A display of its own: Xvfb picks a free number and writes it to the descriptor given. No
# autorepeat (-r): on a busy machine the key presser may be held up between a press and its
# release for longer than the repeat delay, and the key would then come two or more times.
Xvfb -displayfd 3 -nolisten tcp -r -screen 0 1024x768x24 3>"$WORK/display" 2>"$WORK/xvfb.log" &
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

# The program's push of the keyboard protocol's disambiguate flag, and the keypad's Home as kitty
# sends it once the flag is in force.
KITTY_PUSH=$'\e[>1u'
KITTY_KEYPAD_HOME=$'\e[57423u'

# True once the terminal at DIR/tty is out of canonical mode: the program has taken it.
# shellcheck disable=SC2317  # called through until_ok
taken() { stty -F "$(cat "$1/tty")" -a | grep -qw -- -icanon; }

# start_in NAME COMMAND...: starts the emulator COMMAND (the wrapper's arguments follow it), finds
# its window by the unique title, and waits until the program has taken the terminal; the window
# has the focus and the pointer then. False, with a failure said, where it did not come to that.
start_in() {
  local name=$1 dir="$WORK/$1"
  shift
  mkdir -p "$dir"
  local title="vellumix-e2e-$name-$$"
  "$@" "$title" "$WORK/wrap.sh" "$PROGRAM" "$dir" >"$dir/emulator.log" 2>&1 &
  TERMINAL_PID=$!

  # A search walks every window, and one that closes meanwhile (the emulator of the run before,
  # going away) ends xdotool with an X error (BadWindow): so the search is made again, not waited
  # on with --sync.
  local window=""
  # shellcheck disable=SC2016  # expanded by eval, in this shell
  if ! until_ok 60 eval 'window=$(xdotool search --name "^$title\$" | head -n1); [ -n "$window" ]'; then
    fail "$name: no window appeared"
    return 1
  fi
  if ! until_ok 60 taken "$dir"; then
    fail "$name: the program did not take the terminal"
    return 1
  fi
  # No window manager: the focus goes where it is put, and the pointer stays on the window.
  xdotool windowfocus --sync "$window"
  xdotool mousemove --sync --window "$window" 20 20
  if [ "$1" = kitty_cmd ] && ! protocol_in_force "$dir"; then
    fail "$name: kitty never sent its keys in the keyboard protocol's forms"
    return 1
  fi
}

# protocol_in_force DIR: true once kitty sends its keys in the keyboard protocol's forms to the
# program logged in DIR, so that the keys a run presses next are what it means to test. The
# program's push of the flag in its output (script's log) is not enough: kitty may not have read
# it yet when the next key is pressed. So the keypad's Home (a move to the field's start, which
# no run's result depends on) is pressed until it arrives as the protocol's CSI 57423 u; pressed
# before kitty took the flag, it comes as the legacy Home, and is pressed again.
protocol_in_force() {
  local dir=$1 presses=30
  until_ok 60 grep -qF "$KITTY_PUSH" "$dir/out.log" || return 1
  while [ "$presses" -gt 0 ]; do
    xdotool key KP_Home
    until_ok 2 grep -qF "$KITTY_KEYPAD_HOME" "$dir/in.log" && return 0
    presses=$((presses - 1))
  done
  return 1
}

# ended NAME: waits for the program's end in the emulator's run NAME, and for the emulator's.
ended() {
  if ! until_ok 60 test -s "$WORK/$1/status"; then
    fail "$1: the program did not end after its last key"
    return 1
  fi
  wait "$TERMINAL_PID" 2>/dev/null
  TERMINAL_PID=
}

# run_in NAME COMMAND...: the edit of the Name field in the emulator COMMAND (start_in), and the
# checks of what the program wrote.
run_in() {
  local name=$1 dir="$WORK/$1"
  start_in "$@" || return
  # Key events through the X server (XTEST), as a keyboard makes them: the emulators ignore
  # events sent to a window directly. All of them from one connection: the X server keeps the
  # order of one client's events, not that of events from clients one after another, which a
  # busy server may take in a different order.
  xdotool key --delay 80 Down Home Delete Insert shift+m End shift+z ctrl+End
  ended "$name" || return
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

# kitty, its own settings left out, with the program under script(1), which logs what passes each
# way and when into the run's folder (the wrapper's last argument).
# shellcheck disable=SC2317
kitty_cmd() {
  local dir=${*: -1}
  LIBGL_ALWAYS_SOFTWARE=1 exec kitty --config NONE -o remember_window_size=no \
    -o initial_window_width=80c -o initial_window_height=25c -T "$1" \
    script -q -f -E never -m advanced -T "$dir/timing" -I "$dir/in.log" -O "$dir/out.log" \
    -c "${*:2}"
}

# kitty_can_run: true where kitty is installed and opens a window on this display; otherwise says
# why its runs are skipped.
kitty_can_run() {
  if ! command -v kitty >/dev/null || ! command -v script >/dev/null; then
    echo "kitty (or script) is not installed: its runs are skipped" >&2
    return 1
  fi
  local probe="$WORK/kitty-probe"
  mkdir -p "$probe"
  LIBGL_ALWAYS_SOFTWARE=1 timeout 60 kitty --config NONE -T "vellumix-e2e-probe-$$" \
    sh -c "echo ok >'$probe/ran'" >"$probe/log" 2>&1
  if [ ! -s "$probe/ran" ]; then
    echo "kitty cannot open a window on the virtual display, its runs are skipped:" \
      "$(head -c 300 "$probe/log")" >&2
    return 1
  fi
}

run_in xterm xterm_cmd
run_in st st_cmd
run_in urxvt urxvt_cmd
if kitty_can_run; then
  run_in kitty kitty_cmd
  seen=$(python3 "$(dirname "$0")/protocol_log.py" "$WORK/kitty") || fail "kitty: $seen"
  # Esc alone ends the read, the record unchanged, with no wait: the bound is well under the
  # 25 ms a lone Esc waits, with room for a busy machine; a run that misses only the bound is
  # measured again, up to three runs in all, which a program that waits out those 25 ms never
  # meets.
  for try in 1 2 3; do
    start_in "kitty-esc-$try" kitty_cmd || break
    xdotool key Escape
    ended "kitty-esc-$try" || break
    grep -qxF "Read ended by Esc, unchanged (Readkey 12)" "$WORK/kitty-esc-$try/out.txt" ||
      fail "kitty, Esc: how the read ended: $(grep '^Read' "$WORK/kitty-esc-$try/out.txt")"
    seen=$(python3 "$(dirname "$0")/protocol_log.py" "$WORK/kitty-esc-$try" 15)
    case $? in
      0) echo "kitty, Esc: $seen"; break ;;
      2) [ "$try" -lt 3 ] || fail "kitty, Esc, three runs: $seen" ;;
      *) fail "kitty, Esc: $seen"; break ;;
    esac
  done
  # Ctrl-C, which kitty sends as CSI 99;5u under the flag: the program's process group ends by
  # SIGINT as the tty's Ctrl-C ends it (the wrapper with it, so it writes no status: script(1)
  # logs the command's 130), with the flag popped.
  if start_in kitty-ctrl-c kitty_cmd; then
    xdotool key ctrl+c
    if until_ok 60 grep -qF 'COMMAND_EXIT_CODE="130"' "$WORK/kitty-ctrl-c/out.log"; then
      wait "$TERMINAL_PID" 2>/dev/null
      TERMINAL_PID=
      grep -qF $'\e[99;5u' "$WORK/kitty-ctrl-c/in.log" || fail "kitty: Ctrl-C not as CSI 99;5u"
      seen=$(python3 "$(dirname "$0")/protocol_log.py" "$WORK/kitty-ctrl-c") ||
        fail "kitty, Ctrl-C: $seen"
    else
      fail "kitty, Ctrl-C: the program did not end by SIGINT"
    fi
  fi
fi

exit "$failed"
