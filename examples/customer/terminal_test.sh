#!/usr/bin/env bash
# The customer example on a real terminal: runs PROGRAM in a detached tmux pane, edits two fields
# with send-keys, saves with PgDn, and checks what a person would see: the UTF-8 text of the form
# (the bar delimiters, a city beyond ASCII), the postcode refused while blank and read again, the
# form left on the screen, the report printed below it once the terminal was given back (the
# city as UTF-8 again), the terminal's modes as they were, and exit status 0.
#
#   terminal_test.sh PROGRAM
#
# Every wait is bounded and generous, for a loaded machine; the tmux server (on a socket of its
# own) is killed on the way out.
# Exit status: 0 passed, 1 failed, 77 tmux is not installed (ctest: skipped).
set -uo pipefail

[ $# -eq 1 ] || { echo "usage: $0 PROGRAM" >&2; exit 2; }
# shellcheck source=../../tests/e2e/tmux_lib.sh
source "$(dirname "$0")/../../tests/e2e/tmux_lib.sh"

PROGRAM=$(realpath "$1")
tmux_work customer
tm() { tmux -L "$SOCKET" -f /dev/null "$@"; }

write_wrapper
screen() { tm capture-pane -p -t customer | sed 's/ *$//'; }
# shellcheck disable=SC2317  # called through until_ok
shows() { screen | grep -qF -- "$1"; }

# 40 rows: the 25 of the form and room below it for the report.
tm new-session -d -s customer -x 80 -y 40 "$WORK/wrap.sh '$PROGRAM' '$WORK'"
tm set -g status off
until_ok 20 shows "CUSTOMER RECORD" || fail "the form was not painted"
shows "City         │SAINT-ÉTIENNE           │" || fail "the city's row: $(screen | sed -n 11p)"

tm send-keys -t customer Down C-y
tm send-keys -t customer -l "Dorvane & Daughters"
# A blank postcode is refused, and the form read again at it.
tm send-keys -t customer Down Down Down C-y NPage
until_ok 20 shows "A postcode has at least one digit" || fail "no message for the blank postcode"
tm send-keys -t customer -l "ab1 2cd"
tm send-keys -t customer NPage
until_ok 20 test -s "$WORK/status" || fail "the program did not end after PgDn"
# The wrapper's prompt comes after all the program wrote, and after the modes it records last.
until_ok 20 shows 'PROMPT$' || fail "no prompt after the program ended"

out=$(screen)
expect_line() {
  grep -qxF -- "$1" <<<"$out" || fail "no line \"$1\" on the screen"
}
expect_line "Name          [Dorvane & Daughters]"
expect_line "Postcode      [AB1 2CD]"
expect_line "Customer no.  [4711]"
expect_line "City          [SAINT-ÉTIENNE]"
expect_line "Read ended by PgDn, changed (Readkey 263)"
# The form stays on the screen, and the report comes below its 25 rows.
title_row=$(grep -nF "CUSTOMER RECORD" <<<"$out" | head -n1 | cut -d: -f1)
report_row=$(grep -nF "Read ended by" <<<"$out" | head -n1 | cut -d: -f1)
[ "${title_row:-0}" -eq 2 ] || fail "the form's title is not on row 2 (row ${title_row:-none})"
[ "${report_row:-0}" -gt 25 ] || fail "the report is not below the form (row ${report_row:-none})"
[ "$(cat "$WORK/status" 2>/dev/null)" = 0 ] || fail "exit status $(cat "$WORK/status" 2>/dev/null)"
cmp -s "$WORK/before" "$WORK/after" || fail "the terminal's modes were not restored"

[ "$failed" -eq 0 ] && echo "customer example on the terminal: passed"
exit "$failed"
