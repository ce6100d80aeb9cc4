#!/usr/bin/env bash
# End-to-end tests of the demonstration program on a real terminal.
#
#   tests/e2e/demo_e2e.sh PROGRAM TERM
#
# Each case runs PROGRAM in a pane of its own detached tmux session, with TERM set inside the
# pane through tmux's default-terminal, types at it with send-keys as a person would, and reads
# the screen back with capture-pane. Every pane runs PROGRAM through a small wrapper that records
# the terminal's modes before and after, the exit status, and then prints a prompt, so that the
# terminal can be checked once the program has ended.
#
# Every wait is bounded and generous, for a loaded machine; the tmux server (on a socket of its
# own) is killed on the way out.
# Exit status: 0 all passed, 1 a case failed, 77 tmux is not installed (ctest: skipped).
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 PROGRAM TERM" >&2
  exit 2
fi
# shellcheck source=tmux_lib.sh
source "$(dirname "$0")/tmux_lib.sh"

PROGRAM=$(realpath "$1")
TERM_TYPE=$2
tmux_work "e2e-$TERM_TYPE"

cat >"$WORK/tmux.conf" <<EOF
set -g default-terminal "$TERM_TYPE"
set -g history-limit 0
set -g status off
EOF

# Failures go to a file as well, since some cases start in subshells.
fail() {
  echo "FAIL [$TERM_TYPE] $*" >&2
  echo "$*" >>"$WORK/failures"
}

# What each pane runs: the program between two records of the terminal's modes, its exit status
# kept, then a prompt.
#   wrap.sh PROGRAM BASE: BASE.before and BASE.after (stty -a), BASE.status (exit status).
cat >"$WORK/wrap.sh" <<'EOF'
#!/bin/sh
stty -a >"$2.before"
# A trap that runs a command, rather than ignoring the signal, leaves Ctrl-C its default action
# in the program while this shell carries on to record the status.
trap : INT
"$1"
echo $? >"$2.status"
stty -a >"$2.after"
printf 'PROMPT$ '
exec sleep 600
EOF
chmod +x "$WORK/wrap.sh"

# start CASE [COLS ROWS]: a session named CASE running the program through wrap.sh.
start() {
  local name=$1 cols=${2:-80} rows=${3:-25}
  tm new-session -d -s "$name" -x "$cols" -y "$rows" "$WORK/wrap.sh" "$PROGRAM" "$WORK/$name"
  # The form is painted only once the terminal is in the program's mode: keys sent from now on
  # reach it as keys.
  if ! until_ok 20 shows "$name" "Numeric Right Justified"; then
    fail "$name: the form never appeared"
    return 1
  fi
}

# finish CASE: waits for the program to end; prints its exit status.
finish() {
  if ! until_ok 20 test -s "$WORK/$1.status"; then
    fail "$1: the program did not end"
    echo none
    return 1
  fi
  until_ok 20 shows "$1" 'PROMPT$' || fail "$1: no prompt after the program ended"
  cat "$WORK/$1.status"
}

# The terminal as the program found it: the same modes, the cursor shown, autowrap on, the
# colours reset before the prompt.
check_restored() {
  local name=$1
  cmp -s "$WORK/$name.before" "$WORK/$name.after" ||
    fail "$name: terminal modes not restored: $(diff "$WORK/$name.before" "$WORK/$name.after" | tr '\n' ' ')"
  local flags
  flags=$(tm display -p -t "$name" '#{cursor_flag} #{wrap_flag}')
  [ "$flags" = "1 1" ] || fail "$name: cursor shown and autowrap: got '$flags', want '1 1'"
  # Captured alone, a line in the default colours comes back without a single escape.
  local y prompt_line
  y=$(tm display -p -t "$name" '#{cursor_y}')
  prompt_line=$(tm capture-pane -p -e -S "$y" -E "$y" -t "$name")
  [ "$prompt_line" = 'PROMPT$ ' ] || [ "$prompt_line" = 'PROMPT$' ] ||
    fail "$name: the prompt's line is not in the default colours: $(printf '%q' "$prompt_line")"
}

# The program's pid: the wrapper shell's only child.
program_pid() {
  local shell_pid
  shell_pid=$(tm display -p -t "$1" '#{pane_pid}')
  tr -d ' \n' <"/proc/$shell_pid/task/$shell_pid/children"
}

# True when the process has ended (gone, or a zombie not yet reaped).
ended() { [ ! -e "/proc/$1" ] || grep -q '^State:[[:space:]]*Z' "/proc/$1/status"; }

# The demo's final screen with these field values and result, as left in a terminal of 25 rows:
# one line has scrolled off the top so that the prompt sits below the last row.
final_screen() {
  local v1=$1 v2=$2 v3=$3 v4=$4 v5=$5 readkey=$6
  at12() { printf '           %s\n' "$@"; }  # each line from column 12
  at12 "VELLUMIX by Dorvane.  Use at your own risk or gain." \
    "Programmers who know other screen tools will soon work out what is" \
    "going on here.  If you are a frustrated programmer," \
    "you have found a good, cheap way to edit screen input." \
    "Confirm, Bell, and Delimiters can be specified, Readkey is" \
    "set on leaving each field by a fixed convention of exit codes."
  printf '\n\n'
  printf "           Accepts Unedited Input  --> :%-25s:\n" "$v1"
  printf "           Accepts Alpha Only      --> :%-25s:\n" "$v2"
  printf "           Forces Upper Case       --> :%-25s:\n" "$v3"
  printf "           Accepts Numeric Only    --> :%-25s:\n" "$v4"
  printf "           Numeric Right Justified --> :%5s:\n" "$v5"
  printf '\n\n\n\n\n'
  at12 "(Readkey was $readkey)"
  printf '\n'
  at12 "The source of VELLUMIX is yours free of charge from Dorvane." \
    "Telephone 555-0142, Monday to Friday, 9 a.m. to 5 p.m."
  printf '\n\nPROMPT$\n'
}

# --- Typing into every kind of field; the final screen stays, with the prompt below it ---
test_fields() {
  start fields || return
  press fields "=Hi there 1!" Enter \
    "=ab1 c_[" Enter \
    "=mixed Case 9" Enter \
    "=12a3 4" Enter \
    =42 Enter
  local status
  status=$(finish fields)
  [ "$status" = 0 ] || fail "fields: exit status $status, want 0"
  local want got
  want=$(final_screen "Hi there 1!" "abc_[" "MIXED CASE 9" "1234" "42" 272)
  got=$(screen_of fields)
  [ "$got" = "$want" ] || fail "fields: final screen differs:"$'\n'"$(diff <(echo "$want") <(echo "$got"))"
  check_restored fields
  # The values in the field colour (bright white), the prompts in light grey. Blanks left to
  # the terminal's erase carry its own foreground, so colour changes may fall between words.
  tm capture-pane -p -e -t fields |
    grep -qE $'Accepts Alpha Only( |\x1B\\[[0-9;]*m)*--> :\x1B\\[(97|1;37|37;1)mabc_\\[' ||
    fail "fields: the value is not shown in bright white"
}

# --- Every editor key, in the first field and in moves between fields ---
test_editor() {
  start editor || return
  # abcdef, Home, Delete: bcdef. Two Rights, Insert, XY: bcXYdef. Insert again, q overwrites the
  # d: bcXYqef. Backspace rubs the q out: "bcXY ef". Left, Ctrl-Y clears from the Y: bcX.
  press editor =abcdef Home DC Right Right IC =XY IC =q BSpace Left C-y
  until_ok 20 shows editor "Input  --> :bcX                      :" ||
    fail "editor: after the editing keys: $(screen_of editor | sed -n 10p)"
  # End goes to the last column, where a typed character passes the end of the field (271,
  # forward); Left on the second field's first column goes back (256 after the change: back).
  press editor End =Z Left
  until_ok 20 shows editor "Input  --> :bcX                     Z:" ||
    fail "editor: End and typing in the last column: $(screen_of editor | sed -n 10p)"
  # Back in the first field: Right from its start, then Down, Down, Up: the third field; PgDn
  # there ends the read with 7.
  press editor Right Down Down Up =w NPage
  local status
  status=$(finish editor)
  [ "$status" = 0 ] || fail "editor: exit status $status, want 0"
  shows editor "Alpha Only      --> :w" || fail "editor: Up did not go back to the second field"
  shows editor "(Readkey was 263)" || fail "editor: result: $(screen_of editor | grep Readkey)"
}

# --- How the read ends: the result line for each ending key ---
test_endings() {
  local cases=(
    # name      keys                                   result
    "enters     Enter Enter Enter Enter Enter          16"
    "esc        Escape                                 12"
    "escchanged =x Escape                              268"
    "pgup       Down PPage                             6"
    "pgdn       NPage                                  7"
    "ctrlend    Down Down =12 C-End                    270"
    "upfirst    Up                                     4"
    "leftfirst  Left                                   0"
    "pastend    Down Down Down Down Right Right Right Right Right 1"
    "typedpast  Down Down Down Down =12345              271"
  )
  local row name keys want
  # All sessions at once: the cases run side by side.
  for row in "${cases[@]}"; do
    read -r name _ <<<"$row"
    start "$name" &
  done
  wait
  for row in "${cases[@]}"; do
    read -r name keys <<<"$row"
    want=${keys##* }
    keys=${keys% *}
    # shellcheck disable=SC2086 # the keys are words
    press "$name" $keys
  done
  for row in "${cases[@]}"; do
    read -r name keys <<<"$row"
    want=${keys##* }
    local status
    status=$(finish "$name")
    [ "$status" = 0 ] || fail "$name: exit status $status, want 0"
    shows "$name" "(Readkey was $want)" ||
      fail "$name: want (Readkey was $want), got: $(screen_of "$name" | grep Readkey)"
  done
}

# --- Ctrl-C and SIGTERM end the program with the terminal given back; idle costs nothing ---
test_signals() {
  start ctrlc || return
  start sigterm || return
  press ctrlc =abc
  until_ok 20 shows ctrlc "Input  --> :abc" || fail "ctrlc: typing not shown"
  press ctrlc C-c
  local status
  status=$(finish ctrlc)
  [ "$status" = 130 ] || fail "ctrlc: exit status $status, want 130"
  shows ctrlc "Input  --> :abc" || fail "ctrlc: the screen did not stay"
  check_restored ctrlc

  # While it waits for a key the program uses no processor time at all: measured once it has
  # read what the terminal answered to its queries and waits, asleep.
  local pid tty before after
  pid=$(program_pid sigterm)
  tty=$(tm display -p -t sigterm '#{pane_tty}')
  until_ok 20 eval "input_read '$tty' && has_read '$pid' 0" ||
    fail "idle: the program never settled (state $(state_of "$pid"))"
  before=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
  sleep 1
  after=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
  [ "$before" = "$after" ] || fail "idle: the waiting program used $((after - before)) ticks in 1 s"
  kill -TERM "$pid"
  status=$(finish sigterm)
  [ "$status" = none ] && fail "sigterm: the program's state after SIGTERM: $(state_of "$pid")"
  [ "$status" = 143 ] || fail "sigterm: exit status $status, want 143"
  check_restored sigterm

  # The pane closing under the program ends it at once. (End of input alone, with the signals
  # ignored, is hangup_e2e.py's case: tmux also signals the pane's processes.)
  tm new-session -d -s hangup -x 80 -y 25 "$PROGRAM"
  until_ok 20 shows hangup "Numeric Right Justified" || fail "hangup: the form never appeared"
  pid=$(tm display -p -t hangup '#{pane_pid}')
  tm kill-session -t hangup
  until_ok 20 ended "$pid" || fail "hangup: still running after its terminal closed"
}

# --- Ctrl-Z gives the terminal back; fg takes it again and repaints the whole screen ---
# The shell's prompt as the last line of the screen: the shell is reading the next command.
prompt_last() { [ "$(screen_of "$1" | sed '/^$/d' | tail -n 1)" = 'PROMPT$' ]; }
test_suspend() {
  local base="$WORK/suspend"
  tm new-session -d -s suspend -x 80 -y 25 bash --norc --noprofile -i
  press suspend "=PS1='PROMPT\$ '; '$PROGRAM'" Enter
  until_ok 20 shows suspend "Numeric Right Justified" || {
    fail "suspend: the form never appeared"
    return
  }
  # The kernel throws away what the program has not read yet when Ctrl-Z comes: the typing must
  # be on the screen first.
  press suspend =abc
  until_ok 20 shows suspend "Input  --> :abc" || fail "suspend: typing not shown"
  press suspend C-z
  until_ok 20 eval 'shows suspend Stopped && prompt_last suspend' ||
    fail "suspend: Ctrl-Z did not stop the program"
  # Autowrap is off only while the program has the terminal.
  [ "$(tm display -p -t suspend '#{wrap_flag}')" = 1 ] || fail "suspend: autowrap left off"
  press suspend fg Enter
  until_ok 20 eval '! shows suspend Stopped && shows suspend "Input  --> :abc"' ||
    fail "suspend: not repainted on resuming: $(screen_of suspend | tr -s '\n' '|')"
  # Keys arrive one by one again, unechoed: the mode was taken again.
  press suspend =d Enter Enter Enter Enter Enter
  until_ok 20 eval 'shows suspend "(Readkey was 16)" && prompt_last suspend' ||
    fail "suspend: the program did not end after resuming: $(screen_of suspend | tr -s '\n' '|')"
  press suspend "=echo \$? >'$base.status'" Enter
  until_ok 20 test -s "$base.status" || fail "suspend: the shell did not take the next command"
  [ "$(cat "$base.status" 2>/dev/null)" = 0 ] || fail "suspend: exit status $(cat "$base.status")"
  shows suspend "Input  --> :abcd " || fail "suspend: typing after resuming: $(screen_of suspend | grep Input)"
  shows suspend "(Readkey was 16)" || fail "suspend: no result line after resuming"
}

# A terminal smaller than the screen, then enlarged: session_e2e.sh's small_terminal case.

# --- Without a terminal: a message, status 1, and not one escape byte ---
# Standard input or output redirected is not enough for that: the form then goes to the
# controlling terminal (tests/e2e/script_e2e.sh). Here the program runs in a session of its own
# (setsid), which has no controlling terminal.
test_not_a_tty() {
  setsid -w "$PROGRAM" </dev/null >"$WORK/out" 2>"$WORK/err"
  local status=$?
  [ "$status" = 1 ] || fail "stdin not a tty: status $status, want 1"
  [ ! -s "$WORK/out" ] || fail "stdin not a tty: wrote $(wc -c <"$WORK/out") bytes to stdout"
  grep -q "not a terminal" "$WORK/err" || fail "stdin not a tty: message '$(cat "$WORK/err")'"

  # Standard input a terminal, standard output a file, and no controlling terminal.
  local base="$WORK/redirected"
  # shellcheck disable=SC2016  # expanded by the pane's shell, from its arguments
  tm new-session -d -s redirected -x 80 -y 25 sh -c \
    'setsid -w "$1" >"$2.out" 2>"$2.err"; echo $? >"$2.status"; exec sleep 600' sh "$PROGRAM" "$base"
  until_ok 20 test -s "$base.status" || fail "stdout not a tty: the program did not end"
  [ "$(cat "$base.status")" = 1 ] || fail "stdout not a tty: status $(cat "$base.status"), want 1"
  [ ! -s "$base.out" ] || fail "stdout not a tty: wrote $(wc -c <"$base.out") bytes"
  grep -q "not a terminal" "$base.err" || fail "stdout not a tty: message '$(cat "$base.err")'"
}

# E2E_CASES picks cases by name (for example E2E_CASES=test_signals); all of them by default.
for case in ${E2E_CASES:-test_not_a_tty test_fields test_editor test_endings test_signals test_suspend}; do
  "$case"
done

if [ -s "$WORK/failures" ]; then
  echo "$(wc -l <"$WORK/failures") failure(s) under TERM=$TERM_TYPE" >&2
  exit 1
fi
echo "all end-to-end checks passed under TERM=$TERM_TYPE"
