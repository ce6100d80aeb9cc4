#!/usr/bin/env bash
# The host guide's program on a real terminal: PROGRAM (host_guide_program.cpp around the guide's
# HostMain, docs/host.md) runs in a detached tmux pane, once in a UTF-8 locale and once in the C
# locale. A person would see the German prompt, the bar delimiters and the name "Zoë" as written
# (as ASCII stand-ins in the C locale); Enter keeps the name, and 172 typed into the last field
# fills it and ends the read. Below the form the values come back as UTF-8, and the program's own
# locale is still "C": taking the terminal over changed nothing of it. Exit status 0, the
# terminal's modes as they were.
#
#   terminal_test.sh PROGRAM
#
# Every wait is bounded (20 s, generous for a loaded machine); the tmux server (on a socket of
# its own) is killed on the way out.
# Exit status: 0 passed, 1 failed, 77 tmux is not installed (ctest: skipped).
set -uo pipefail

[ $# -eq 1 ] || { echo "usage: $0 PROGRAM" >&2; exit 2; }
# shellcheck source=../../tests/e2e/tmux_lib.sh
source "$(dirname "$0")/../../tests/e2e/tmux_lib.sh"

PROGRAM=$(realpath "$1")
tmux_work host-guide
tm() { tmux -L "$SOCKET" -f /dev/null "$@"; }

write_wrapper
screen() { tm capture-pane -p -t "$1" | sed 's/ *$//'; }
# shellcheck disable=SC2317  # called through until_ok
shows() { screen "$1" | grep -qxF -- "$2"; }

# run_case SESSION LOCALE NAME_ROW HEIGHT_ROW: starts the program in LOCALE, checks the two rows
# of the form as shown, answers it, and waits for the program's end.
run_case() {
  local session=$1 locale=$2 name_row=$3 height_row=$4
  local dir="$WORK/$session"
  mkdir -p "$dir"
  # 30 rows: the 25 of the form and room below it for what the program prints.
  tm new-session -d -s "$session" -x 80 -y 30 "env LC_ALL=$locale $WORK/wrap.sh '$PROGRAM' '$dir'"
  if ! until_ok 20 shows "$session" "$height_row"; then
    fail "$locale: no row \"$height_row\"; row 6 is \"$(screen "$session" | sed -n 6p)\""
    return
  fi
  shows "$session" "$name_row" ||
    fail "$locale: no row \"$name_row\"; row 5 is \"$(screen "$session" | sed -n 5p)\""
  tm send-keys -t "$session" Enter
  tm send-keys -t "$session" -l 172
  until_ok 20 test -s "$dir/status" || { fail "$locale: the program did not end"; return; }
  until_ok 20 shows "$session" 'PROMPT$' || fail "$locale: no prompt after the program ended"
  [ "$(cat "$dir/status")" = 0 ] || fail "$locale: exit status $(cat "$dir/status")"
  cmp -s "$dir/before" "$dir/after" || fail "$locale: the terminal's modes were not restored"
  shows "$session" "locale after the form: C" ||
    fail "$locale: the program's locale changed: $(screen "$session" | grep 'locale after')"
}

run_case utf8 C.UTF-8 "         Name:  │Zoë                 │" "         Größe: │   │"
shows utf8 "         Größe: │172│" || fail "UTF-8: the height is not shown in its field"
shows utf8 "Name [Zoë], Größe [172], Readkey 271" ||
  fail "UTF-8: the values printed: $(screen utf8 | grep '^Name \[')"

run_case ascii C "         Name:  |Zoe                 |" "         Grose: |   |"

[ "$failed" -eq 0 ] && echo "host guide program on the terminal: passed"
exit "$failed"
