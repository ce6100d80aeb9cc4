#!/usr/bin/env bash
# RunOnTerminal called inside RunOnTerminal: PROGRAM (nested_run_program.cpp) makes the inner call
# while its form is on the screen, in a detached tmux pane. The inner call must be refused
# (status 1, its body not run) without a byte on the live form: the form stays as painted, the
# read goes on, and the refusal's message appears below the last screen once the terminal is
# given back. The terminal's modes must be as they were found.
#
#   nested_run_e2e.sh PROGRAM
#
# Every wait is bounded. Exit status: 0 passed, 1 failed, 77 tmux is not installed (skipped).
set -uo pipefail

[ $# -eq 1 ] || { echo "usage: $0 PROGRAM" >&2; exit 2; }
# shellcheck source=tmux_lib.sh
source "$(dirname "$0")/tmux_lib.sh"

PROGRAM=$(realpath "$1")
tmux_work nested-run
write_wrapper

# 30 rows: the form's 25 and room below it for what the program prints.
tm new-session -d -s nest -x 80 -y 30 "$WORK/wrap.sh '$PROGRAM' '$WORK'"
until_ok 20 shows nest "Name :" || fail "the form was never painted"
# Typing shows once the read has begun, after the inner call: the form as it is then has the
# field on row 3 and every other row of the 25 blank. A message written on the live form would
# show on one of them.
tm send-keys -t nest -l "ok"
until_ok 20 shows nest "Name :ok" || fail "typing never showed in the field"
form=$(screen_of nest | head -n 25)
[ "$(sed -n 3p <<<"$form")" = "    Name :ok        :" ] || fail "row 3 is \"$(sed -n 3p <<<"$form")\""
others=$(sed '3d' <<<"$form" | grep -v '^$')
[ -z "$others" ] || fail "the form shows more than its field: $others"

tm send-keys -t nest Enter
until_ok 20 test -s "$WORK/status" || fail "the program did not end"
until_ok 20 shows nest 'PROMPT$' || fail "no prompt after the program ended"
[ "$(cat "$WORK/status" 2>/dev/null)" = 0 ] || fail "exit status $(cat "$WORK/status" 2>/dev/null)"
after=$(screen_of nest)
grep -qxF "    Name :ok        :" <<<"$after" || fail "the read did not go on after the refusal"
grep -qF "inner_run: RunOnTerminal was called inside another RunOnTerminal" <<<"$after" ||
  fail "no refusal below the form: $after"
grep -qxF "outer 0, inner 1" <<<"$after" || fail "statuses: $(grep '^outer' <<<"$after")"
! grep -qF "the inner body ran" <<<"$after" || fail "the inner call's body ran"
# The message comes after the last screen, not inside it.
line=$(grep -nF "inner_run:" <<<"$after" | head -n1 | cut -d: -f1)
[ "${line:-0}" -gt 3 ] || fail "the refusal is on line ${line:-none}, inside the form"
cmp -s "$WORK/before" "$WORK/after" || fail "terminal modes not restored"

[ "$failed" = 0 ] && echo "nested RunOnTerminal: all checks passed"
exit "$failed"
