#!/usr/bin/env bash
# The report of a console error on a real terminal: PROGRAM (console_error_program.cpp) runs in a
# detached tmux pane, its stderr sent to a file; two keys typed at once let it reach its fault
# with the second key already typed. The report must show on the screen with "Hit any key to
# return to system", the key typed ahead must be discarded (the program still waits), a further
# key must end it with status 1, and the terminal must be as it was found, with the report left
# on the screen. The file must stay empty while the report waits, and hold the report's line once
# the terminal is given back. Run again with stderr on the terminal, the report shows once. Run a
# third time asking for the terminal to be cleared when it is given back, the report stays.
#
#   console_error_e2e.sh PROGRAM
#
# Every wait is bounded and generous, for a loaded machine. Exit status: 0 passed, 1 failed, 77
# tmux is not installed (skipped).
set -uo pipefail

[ $# -eq 1 ] || { echo "usage: $0 PROGRAM" >&2; exit 2; }
# shellcheck source=tmux_lib.sh
source "$(dirname "$0")/tmux_lib.sh"

PROGRAM=$(realpath "$1")
tmux_work console-error
tm() { tmux -L "$SOCKET" -f /dev/null "$@"; }

write_wrapper
screen() { tm capture-pane -p -t err | sed 's/ *$//'; }
shows() { screen | grep -qF -- "$1"; }
shows_on() { tm capture-pane -p -t "$1" | grep -qF -- "$2"; }

REPORT="Illegal function call in module VELLUMIX at address Locate(26, 1)"
# The program with its stderr in $WORK/err.
printf '#!/bin/sh\nexec %q 2>%q\n' "$PROGRAM" "$WORK/err" >"$WORK/logged.sh"
chmod +x "$WORK/logged.sh"

tm new-session -d -s err -x 80 -y 25 "$WORK/wrap.sh '$WORK/logged.sh' '$WORK'"
until_ok 20 shows "Press a key for the fault." || fail "the program never painted"
until_ok 20 test -s "$WORK/pid" || fail "the wrapper kept no pid"
pid=$(cat "$WORK/pid" 2>/dev/null)
read_before=$(bytes_read "$pid")
tm send-keys -t err -l "ab"
until_ok 20 shows "Hit any key to return to system" || fail "no report on the screen"
shows "$REPORT" || fail "the report's line: $(screen | sed -n 2p)"
# Both keys read (they go in one write: the report shows once the first is read), and the
# program waiting again: the one typed ahead has not ended it.
tty=$(tm display -p -t err '#{pane_tty}')
until_ok 20 eval "has_read '$pid' $((${read_before:-0} + 2)) && input_read '$tty'" ||
  fail "the program did not read both keys and wait again"
[ ! -s "$WORK/status" ] || fail "the key typed ahead was taken as the answer to the report"
[ ! -s "$WORK/err" ] || fail "stderr written while the report is up: $(cat "$WORK/err")"
tm send-keys -t err -l "c"
until_ok 20 test -s "$WORK/status" || fail "the program did not end after a key"
[ "$(cat "$WORK/status" 2>/dev/null)" = 1 ] || fail "exit status $(cat "$WORK/status" 2>/dev/null), want 1"
until_ok 20 shows 'PROMPT$' || fail "no prompt after the program ended"
shows "Illegal function call in module VELLUMIX" || fail "the report did not stay on the screen"
cmp -s "$WORK/before" "$WORK/after" || fail "terminal modes not restored"
[ "$(tm display -p -t err '#{cursor_flag} #{wrap_flag}')" = "1 1" ] ||
  fail "cursor not shown or autowrap not back on"
[ "$(cat "$WORK/err" 2>/dev/null)" = "console_error_program: $REPORT" ] ||
  fail "stderr, want the report's line after the program's name: $(cat "$WORK/err" 2>/dev/null)"

# Again with stderr on the terminal: the report stays on the screen, and is not written there twice.
mkdir "$WORK/tty"
tm new-session -d -s tty -x 80 -y 25 "$WORK/wrap.sh '$PROGRAM' '$WORK/tty'"
until_ok 20 shows_on tty "Press a key for the fault." || fail "the second run never painted"
tm send-keys -t tty -l "a"
until_ok 20 shows_on tty "Hit any key to return to system" || fail "no report in the second run"
# The answer typed until the program takes it: a key that came before the report had discarded
# the keys typed ahead would be discarded with them.
answered=0
for _ in $(seq 250); do
  tm send-keys -t tty -l "b"
  if shows_on tty 'PROMPT$'; then
    answered=1
    break
  fi
  sleep 0.02
done
[ "$answered" = 1 ] || fail "no prompt after the second run ended"
shows_on tty "$REPORT" || fail "the report did not stay on the screen in the second run"
[ "$(tm capture-pane -p -t tty | grep -cF -- "$REPORT")" = 1 ] ||
  fail "with stderr on the terminal, the report shows other than once: $(tm capture-pane -p -t tty)"

# Again asking for the terminal cleared on give-back: a console error's report is not cleared.
mkdir "$WORK/clear"
printf '#!/bin/sh\nexec %q --clear 2>%q\n' "$PROGRAM" "$WORK/clear/err" >"$WORK/clear.sh"
chmod +x "$WORK/clear.sh"
tm new-session -d -s clear -x 80 -y 25 "$WORK/wrap.sh '$WORK/clear.sh' '$WORK/clear'"
until_ok 5 shows_on clear "Press a key for the fault." || fail "the third run never painted"
tm send-keys -t clear -l "a"
until_ok 5 shows_on clear "Hit any key to return to system" || fail "no report in the third run"
tm send-keys -t clear -l "b"
until_ok 5 test -s "$WORK/clear/status" || fail "the third run did not end after a key"
until_ok 5 shows_on clear 'PROMPT$' || fail "no prompt after the third run ended"
shows_on clear "$REPORT" || fail "with the clear asked for, the report was cleared away"

[ "$failed" = 0 ] && echo "console error report: all checks passed"
exit "$failed"
