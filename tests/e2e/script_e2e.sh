#!/usr/bin/env bash
# A form in a shell script: PROGRAM (the customer example) with its standard output captured or
# its input and output redirected, in a tmux pane. The form must show on the pane's terminal and
# take its keys there, while the report the program prints goes to the script alone, without one
# byte of the screen's in it.
#
#   tests/e2e/script_e2e.sh PROGRAM
#
# Cases, each in a pane of its own:
#   captured    answers=$(PROGRAM), then the answers written to a file by the script
#   redirected  PROGRAM </dev/null >out.txt
#   guide       the platforms guide's script, ask-customer.sh (docs/platforms.md), as it stands
#               there, with PROGRAM on its PATH as customer_form
# Every wait is bounded; the tmux server (on a socket of its own) is killed on the way out.
# Exit status: 0 passed, 1 failed, 77 tmux is not installed (ctest: skipped).
set -uo pipefail

[ $# -eq 1 ] || { echo "usage: $0 PROGRAM" >&2; exit 2; }
# shellcheck source=tmux_lib.sh
source "$(dirname "$0")/tmux_lib.sh"

PROGRAM=$(realpath "$1")
tmux_work script
printf 'set -g status off\n' >"$WORK/tmux.conf"

# The two scripts, as a user would write them. Each keeps the exit status in DIR/status.
cat >"$WORK/captured.sh" <<'EOF'
#!/bin/sh
answers=$("$1")
echo $? >"$2/status.tmp"
printf '%s\n' "$answers" >"$2/answers.txt"
mv "$2/status.tmp" "$2/status"
printf 'PROMPT$ '
exec sleep 60
EOF
cat >"$WORK/redirected.sh" <<'EOF'
#!/bin/sh
"$1" </dev/null >"$2/answers.txt"
echo $? >"$2/status"
printf 'PROMPT$ '
exec sleep 60
EOF
# The guide's script, what it prints kept as the others keep the program's report.
mkdir -p "$WORK/bin"
ln -s "$PROGRAM" "$WORK/bin/customer_form"
SOURCE=$(realpath "$(dirname "$0")/../..")
awk -v script=ask-customer.sh -f "$SOURCE/cmake/doc_snippets.awk" "$SOURCE/docs/platforms.md" \
  >"$WORK/ask-customer.sh" || { echo "no script ask-customer.sh in docs/platforms.md" >&2; exit 1; }
cat >"$WORK/guide.sh" <<EOF
#!/bin/sh
PATH="$WORK/bin:\$PATH" sh "$WORK/ask-customer.sh" >"\$2/answers.txt"
echo \$? >"\$2/status"
printf 'PROMPT\$ '
exec sleep 60
EOF
chmod +x "$WORK/captured.sh" "$WORK/redirected.sh" "$WORK/guide.sh"

# run_case CASE [SAVED]: the name changed and saved with PgDn. The program's report is checked in
# what the script got, or, with SAVED, that the script printed SAVED.
run_case() {
  local name=$1 saved=${2:-} dir="$WORK/$1"
  mkdir -p "$dir"
  tm new-session -d -s "$name" -x 80 -y 25 "$WORK/$name.sh" "$PROGRAM" "$dir"
  if ! until_ok 20 shows "$name" "CUSTOMER RECORD"; then
    fail "$name: the form did not show on the terminal"
    return
  fi
  # The name changed, then saved with PgDn.
  tm send-keys -t "$name" Down C-y
  tm send-keys -t "$name" -l "Dorvane & Daughters"
  tm send-keys -t "$name" NPage
  if ! until_ok 20 test -s "$dir/status"; then
    fail "$name: the program did not end after PgDn"
    return
  fi
  [ "$(cat "$dir/status")" = 0 ] || fail "$name: exit status $(cat "$dir/status"), want 0"
  local answers
  answers=$(cat "$dir/answers.txt")
  if [ -n "$saved" ]; then
    [ "$answers" = "$saved" ] || fail "$name: the script printed \"$answers\", want \"$saved\""
  else
    grep -qxF "Name          [Dorvane & Daughters]" <<<"$answers" ||
      fail "$name: the edited name is not in the output: $answers"
    grep -qxF "Read ended by PgDn, changed (Readkey 263)" <<<"$answers" ||
      fail "$name: how the read ended is not in the output: $answers"
  fi
  # The screen went to the terminal: not one escape in what the script got.
  if grep -q $'\x1B' "$dir/answers.txt"; then
    fail "$name: escape bytes in the output"
  fi
  # And the report to the script alone: the terminal shows the form, not the report.
  until_ok 20 shows "$name" 'PROMPT$' || fail "$name: no prompt after the program ended"
  shows "$name" "Read ended by" && fail "$name: the report was written to the terminal"
}

run_case captured
run_case redirected
run_case guide "saved: Dorvane & Daughters"

[ "$failed" -eq 0 ] && echo "forms in scripts: passed"
exit "$failed"
