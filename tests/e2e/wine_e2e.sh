#!/usr/bin/env bash
# End-to-end tests of the Windows build under Wine: the demo and the customer example, each run
# by Wine in a detached tmux pane, typed at with the bytes xterm sends for each key, and read
# back with capture-pane. Wine's console turns the pane's bytes into console input records and
# the program's console output back into terminal bytes, so what the pane shows is the console.
# The customer example also runs with its standard input and output redirected (by cmd.exe, as a
# batch file does, and to pipes), where the form must still show in the console and take its
# keys there while the report goes to the redirected output alone; and with no console at all,
# where it must refuse without writing a byte.
#
#   tests/e2e/wine_e2e.sh DEMO CUSTOMER WRAP EMULATOR...
#
# DEMO and CUSTOMER are vellumix.exe and customer_form.exe; WRAP is console_wrap.exe, which runs
# a program in the same console (or with pipes for its standard handles, or with no console)
# and then prints its whole exit status and whether the console's modes, code pages, cursor and
# colours are as it found them; EMULATOR is the command that runs a Windows program (wine, or env
# with Wine's settings before it).
#
# Every wait is bounded, and generous: Wine starts slowly on a loaded machine. The tmux server
# (on a socket of its own) is killed on the way out. Exit status: 0 all passed, 1 a case failed,
# 77 tmux or the emulator is missing (ctest: skipped).
set -uo pipefail

if [ $# -lt 4 ]; then
  echo "usage: $0 DEMO CUSTOMER WRAP EMULATOR..." >&2
  exit 2
fi
# shellcheck source=tests/e2e/tmux_lib.sh
source "$(dirname "$0")/tmux_lib.sh"

DEMO=$(realpath "$1")
CUSTOMER=$(realpath "$2")
WRAP=$(realpath "$3")
shift 3
EMULATOR=("$@")
# The emulator's program is the last word that is not a setting: env NAME=VALUE... wine.
emulator_program=${EMULATOR[-1]}
if ! command -v "$emulator_program" >/dev/null; then
  echo "$emulator_program is not installed: skipped" >&2
  exit 77
fi

# How long Wine may take to show a program's first screen, and a program to end after its last
# key, in seconds.
START_SECONDS=90
END_SECONDS=60

# The keys as xterm sends them (its normal cursor-key mode, which Wine's console leaves set).
readonly KEY_ENTER=$'\r'
readonly KEY_ESC=$'\x1B'
readonly KEY_CTRL_C=$'\x03'
readonly KEY_CTRL_Y=$'\x19'
readonly KEY_DOWN=$'\x1B[B'
readonly KEY_RIGHT=$'\x1B[C'
readonly KEY_HOME=$'\x1B[H'
readonly KEY_END=$'\x1B[F'
readonly KEY_INSERT=$'\x1B[2~'
readonly KEY_DELETE=$'\x1B[3~'
readonly KEY_PGDN=$'\x1B[6~'
readonly KEY_CTRL_END=$'\x1B[1;5F'
readonly KEY_ALT_F1=$'\x1B[1;3P'
readonly KEY_SHIFT_F2=$'\x1B[1;2Q'

tmux_work wine
cat >"$WORK/tmux.conf" <<'EOF'
set -g default-terminal "xterm-256color"
set -g history-limit 0
set -g status off
EOF
# The server started once, here: sessions created side by side on a socket with no server yet
# would each try to start one.
tm new-session -d -s idle -x 80 -y 25 "exec sleep 600"

# Failures go to a file as well, since cases start in subshells.
fail() {
  echo "FAIL [wine] $*" >&2
  echo "$*" >>"$WORK/failures"
}

# What each pane runs: the terminal's modes recorded, COMMAND (the emulator, WRAP, and what WRAP
# runs) run from the program's own folder (so that WRAP finds it by its name alone, whatever the
# emulator makes of the machine's paths), the emulator's status kept.
#   pane.sh PROGRAM BASE COMMAND...: BASE.before (stty -a), BASE.status (the emulator's status).
cat >"$WORK/pane.sh" <<'EOF'
#!/bin/sh
program=$1 base=$2
shift 2
stty -a >"$base.before"
# Wine's console leaves the terminal's signal keys on: Ctrl-C reaches the pane's processes as
# SIGINT too (Wine makes a Ctrl-C event of it). A trap that runs a command keeps this shell to
# record the status, and leaves the signal its default action in the programs it starts.
trap : INT
cd "$(dirname "$program")" || exit 1
"$@"
echo $? >"$base.status"
exec sleep 600
EOF
chmod +x "$WORK/pane.sh"

# start CASE PROGRAM ROWS TITLE [WRAPPED...]: a session named CASE, 80 columns by ROWS, where
# WRAP runs WRAPPED (its options, then the command line it starts: PROGRAM's name by default)
# from PROGRAM's folder; waits until TITLE shows, which the program paints once it has the
# console (not at all for an empty TITLE).
start() {
  local name=$1 program=$2 rows=$3 title=$4
  shift 4
  [ $# -gt 0 ] || set -- "$(basename "$program")"
  tm new-session -d -s "$name" -x 80 -y "$rows" "$WORK/pane.sh" "$program" "$WORK/$name" \
    "${EMULATOR[@]}" "$WRAP" "$@"
  [ -n "$title" ] || return 0
  if ! until_ok "$START_SECONDS" shows "$name" "$title"; then
    fail "$name: the program's screen never appeared: $(screen_of "$name" | tr -s '\n' '|')"
    return 1
  fi
}

# type_keys CASE KEYS...: each argument sent as the bytes it holds, in order.
type_keys() {
  local name=$1 k
  shift
  for k in "$@"; do
    tm send-keys -t "$name" -l -- "$k"
  done
}

# modes_are TTY FILE: true when TTY's modes are those recorded in FILE.
modes_are() { stty -a -F "$1" | cmp -s "$2" -; }

# finish CASE WANT_STATUS: waits for the wrapper's report below the program's last screen, then
# checks the program's whole exit status, the console and the terminal as they were found, and
# the emulator's own status.
finish() {
  local name=$1 want=$2
  if ! until_ok "$END_SECONDS" test -s "$WORK/$name.status"; then
    fail "$name: the program did not end: $(screen_of "$name" | tr -s '\n' '|')"
    return 1
  fi
  until_ok "$END_SECONDS" shows "$name" 'PROMPT$' || fail "$name: no report after the program"
  shows "$name" "status $want" ||
    fail "$name: want status $want, got: $(screen_of "$name" | grep '^status')"
  shows "$name" "console as found" ||
    fail "$name: $(screen_of "$name" | grep '^console')"
  [ "$(cat "$WORK/$name.status")" = 0 ] || fail "$name: the wrapper ended with $(cat "$WORK/$name.status")"
  # Wine's console is a process of its own that gives the terminal its modes back as it ends,
  # which may be after the emulator has returned: the modes are read from outside until they
  # are the ones found, or the deadline passes.
  local tty
  tty=$(tm display -p -t "$name" '#{pane_tty}')
  if ! until_ok "$END_SECONDS" modes_are "$tty" "$WORK/$name.before"; then
    fail "$name: terminal modes not restored: $(stty -a -F "$tty" | diff "$WORK/$name.before" - | tr '\n' ' ')"
  fi
}

# The demo's final screen, rows 1 to 25, with these field values and result: the console is 30
# rows, so nothing scrolls, and the wrapper's report starts on row 26.
demo_screen() {
  text() { printf '           %s\n' "$@"; }
  printf '\n'
  text "VELLUMIX by Dorvane.  Use at your own risk or gain." \
    "Programmers who know other screen tools will soon work out what is" \
    "going on here.  If you are a frustrated programmer," \
    "you have found a good, cheap way to edit screen input." \
    "Confirm, Bell, and Delimiters can be specified, Readkey is" \
    "set on leaving each field by a fixed convention of exit codes."
  printf '\n\n'
  printf "           Accepts Unedited Input  --> :%-25s:\n" "$1"
  printf "           Accepts Alpha Only      --> :%-25s:\n" "$2"
  printf "           Forces Upper Case       --> :%-25s:\n" "$3"
  printf "           Accepts Numeric Only    --> :%-25s:\n" "$4"
  printf "           Numeric Right Justified --> :%5s:\n" "$5"
  printf '\n\n\n\n\n'
  text "(Readkey was $6)"
  printf '\n'
  text "The source of VELLUMIX is yours free of charge from Dorvane." \
    "Telephone 555-0142, Monday to Friday, 9 a.m. to 5 p.m."
  printf '\n'
}

# The demo's cases, side by side: name, then the result line and the fields' values it must end
# with, each as given to demo_screen; the keys are in demo_keys.
DEMO_CASES=(editing ctrlend pgdn esc)
demo_keys() {
  case $1 in
    # Field 1: abcdef; Home, Delete: bcdef; Right Right, Insert, XY: bcXYdef; Insert again, q
    # overwrites the d: bcXYqef; End, Z in the last column passes the field's end (forward).
    # Field 2 drops what is not in its range. Field 3 upper-cases; Alt-F1 there is Up (back to
    # field 2), Down returns, and Shift-F2 there ends the read as Ctrl-End does, nothing changed
    # on this visit: 14. Fields 4 and 5: Down and Up never reached them.
    editing)
      type_keys editing abcdef "$KEY_HOME" "$KEY_DELETE" "$KEY_RIGHT" "$KEY_RIGHT" "$KEY_INSERT" XY "$KEY_INSERT" q \
        "$KEY_END" Z "ab1 c_[" "$KEY_ENTER" "mixed Case 9" "$KEY_ALT_F1" "$KEY_DOWN" "$KEY_SHIFT_F2"
      ;;
    # Ctrl-End on the upper-case field after a change: 256 + 14.
    ctrlend) type_keys ctrlend "$KEY_DOWN" "$KEY_DOWN" ab "$KEY_CTRL_END" ;;
    pgdn) type_keys pgdn 12 "$KEY_ENTER" "$KEY_DOWN" "$KEY_DOWN" 34x5 "$KEY_PGDN" ;;
    # Esc after a change: 256 + 12; the field typed in is abandoned, the screen keeps what it
    # showed.
    esc) type_keys esc "Hi" "$KEY_ENTER" "$KEY_ESC" ;;
  esac
}
demo_expected() {
  case $1 in
    editing) demo_screen "$(printf '%-24sZ' bcXYqef)" "abc_[" "MIXED CASE 9" "" "" 14 ;;
    ctrlend) demo_screen "" "" "AB" "" "" 270 ;;
    pgdn) demo_screen "12" "" "" "345" "" 263 ;;
    esc) demo_screen "Hi" "" "" "" "" 12 ;;
  esac
}

test_demo() {
  local name
  for name in "${DEMO_CASES[@]}"; do
    start "$name" "$DEMO" 30 "Numeric Right Justified" &
  done
  wait
  for name in "${DEMO_CASES[@]}"; do
    demo_keys "$name"
  done
  local want got
  for name in "${DEMO_CASES[@]}"; do
    finish "$name" 0x00000000 || continue
    want=$(demo_expected "$name")
    got=$(screen_of "$name" | head -n 25)
    [ "$got" = "$want" ] ||
      fail "$name: the final screen differs:"$'\n'"$(diff <(echo "$want") <(echo "$got"))"
  done
}

# Ctrl-C ends the demo as it ends a Windows console program, the screen left as it was.
test_ctrl_c() {
  start ctrlc "$DEMO" 30 "Numeric Right Justified" || return
  type_keys ctrlc abc
  until_ok "$END_SECONDS" shows ctrlc "Input  --> :abc" || fail "ctrlc: typing not shown"
  type_keys ctrlc "$KEY_CTRL_C"
  finish ctrlc 0xC000013A || return
  shows ctrlc "Input  --> :abc" || fail "ctrlc: the screen did not stay"
}

# The customer example: two fields edited, PgDn saves, the report comes below the form once the
# console is given back.
test_customer() {
  start customer "$CUSTOMER" 40 "CUSTOMER RECORD" || return
  type_keys customer "$KEY_DOWN" "$KEY_CTRL_Y" "Dorvane & Daughters" "$KEY_DOWN" "$KEY_DOWN" "$KEY_DOWN" "$KEY_CTRL_Y" \
    "ab1 2cd" "$KEY_PGDN"
  finish customer 0x00000000 || return
  local out line
  out=$(screen_of customer)
  for line in "Name          [Dorvane & Daughters]" "Postcode      [AB1 2CD]" \
    "Customer no.  [4711]" "Read ended by PgDn, changed (Readkey 263)"; do
    grep -qxF -- "$line" <<<"$out" || fail "customer: no line \"$line\" on the screen"
  done
  local title_row report_row
  title_row=$(grep -nF "CUSTOMER RECORD" <<<"$out" | head -n1 | cut -d: -f1)
  report_row=$(grep -nF "Read ended by" <<<"$out" | head -n1 | cut -d: -f1)
  [ "${title_row:-0}" -eq 2 ] || fail "customer: the title is not on row 2 (row ${title_row:-none})"
  [ "${report_row:-0}" -gt 25 ] || fail "customer: the report is not below the form (row ${report_row:-none})"
}

# winpath PATH: the Windows name of the machine's absolute PATH, on the drive Z: that Wine maps
# to the machine's root in every prefix it makes.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# The customer example's report after customer_keys, as it prints it (line ends aside).
customer_report() {
  cat <<'EOF'
Customer no.  [4711]
Name          [Dorvane & Daughters]
Street        [12 Rue du Port]
City          [SAINT-ÉTIENNE]
Postcode      [42000]
Telephone     [5550142]
Contact       [Marsh]
Credit limit  [2500]
Read ended by PgDn, changed (Readkey 263)
EOF
}
# customer_keys CASE: the name replaced, then saved with PgDn.
customer_keys() { type_keys "$1" "$KEY_DOWN" "$KEY_CTRL_Y" "Dorvane & Daughters" "$KEY_PGDN"; }

# The line on a redirected standard input (the wrapper puts the same in its pipe): a program
# that took standard input for the keyboard would type it into a field.
readonly NOT_KEYS="typed-ahead text that is not keys"

# The customer example with its standard handles redirected, one case per way, side by side:
#   files   cmd.exe /c "customer_form.exe <in.txt >out.txt", a batch file's line
#   output  cmd.exe /c "customer_form.exe >out.txt": standard output alone redirected
#   pipes   the three standard handles pipes of the wrapper's, the output's copied to out.txt
# In each the form shows in the console and takes the keys typed there; the report goes to
# out.txt alone, whole, without one byte of the screen's; the console and the terminal come back
# as they were found.
REDIRECT_CASES=(files output pipes)
# redirect_words CASE: WRAPPED (for start) set to what the wrapper runs for CASE.
redirect_words() {
  local dir=$WORK/$1
  case $1 in
    files) WRAPPED=(cmd.exe /c "customer_form.exe <$(winpath "$dir/in.txt") >$(winpath "$dir/out.txt")") ;;
    output) WRAPPED=(cmd.exe /c "customer_form.exe >$(winpath "$dir/out.txt")") ;;
    pipes) WRAPPED=(--pipes "$(winpath "$dir/out.txt")" "$(winpath "$dir/err.txt")" customer_form.exe) ;;
  esac
}

test_redirected() {
  local name dir got
  for name in "${REDIRECT_CASES[@]}"; do
    mkdir -p "$WORK/$name"
    printf '%s\r\n' "$NOT_KEYS" >"$WORK/$name/in.txt"
    redirect_words "$name"
    start "$name" "$CUSTOMER" 40 "CUSTOMER RECORD" "${WRAPPED[@]}" &
  done
  wait
  for name in "${REDIRECT_CASES[@]}"; do
    shows "$name" "CUSTOMER RECORD" && customer_keys "$name"
  done
  for name in "${REDIRECT_CASES[@]}"; do
    dir=$WORK/$name
    finish "$name" 0x00000000 || continue
    shows "$name" "Name         │Dorvane & Daughters     │" ||
      fail "$name: the form did not take the keys typed: $(screen_of "$name" | tr -s '\n' '|')"
    shows "$name" "$NOT_KEYS" && fail "$name: standard input was typed into the form"
    if grep -q $'\x1B' "$dir/out.txt" 2>/dev/null; then
      fail "$name: escape bytes in the redirected output"
    fi
    got=$(tr -d '\r' <"$dir/out.txt" 2>/dev/null)
    [ "$got" = "$(customer_report)" ] ||
      fail "$name: the redirected output is not the report:"$'\n'"$(diff <(customer_report) <(echo "$got"))"
    shows "$name" "Read ended by" && fail "$name: the report was written to the console"
    if [ -s "$dir/err.txt" ]; then
      fail "$name: written to standard error: $(cat "$dir/err.txt")"
    fi
  done
}

# With no console at all (and pipes for its standard handles) the program is refused: status 1,
# the reason on standard error, nothing on standard output, and nothing shown in the console it
# was not given.
test_no_console() {
  local dir=$WORK/detached
  mkdir -p "$dir"
  start detached "$CUSTOMER" 40 "" --detached --pipes "$(winpath "$dir/out.txt")" \
    "$(winpath "$dir/err.txt")" customer_form.exe
  finish detached 0x00000001 || return
  if [ ! -e "$dir/out.txt" ] || [ -s "$dir/out.txt" ]; then
    fail "detached: standard output is not there and empty: $(cat "$dir/out.txt" 2>/dev/null)"
  fi
  grep -q "^customer_form: .*console" "$dir/err.txt" 2>/dev/null ||
    fail "detached: no reason on standard error: $(cat "$dir/err.txt" 2>/dev/null)"
  shows detached "CUSTOMER RECORD" && fail "detached: the form was shown"
}

# E2E_CASES picks cases by name (for example E2E_CASES=test_customer); all of them by default,
# side by side.
for case in ${E2E_CASES:-test_demo test_ctrl_c test_customer test_redirected test_no_console}; do
  "$case" &
done
wait

if [ -s "$WORK/failures" ]; then
  echo "$(wc -l <"$WORK/failures") failure(s) under Wine" >&2
  exit 1
fi
echo "all end-to-end checks under Wine passed"
