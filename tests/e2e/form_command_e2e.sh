#!/usr/bin/env bash
# vellumix-form as shell scripts use it, in tmux panes: the values captured with $(...), written
# to a file, read with --null, taken with eval from --format shell; letters beyond ASCII typed;
# a full last field that waits for Enter; --required and --pattern refusing and taking a corrected
# value; every exit status; standard input from /dev/null; no terminal at all; a usage error,
# which must leave the terminal exactly as it was; the shell guide's scripts (docs/shell.md), and
# the test of one, which types answers with no terminal at all.
#
#   tests/e2e/form_command_e2e.sh PROGRAM
#
# Each case runs PROGRAM from a small script in a pane of its own, 80 x 25, TERM=tmux-256color:
# the script records the terminal's modes (stty -a) before and after, keeps the exit status, the
# values and standard error in files, and then prints 'PROMPT$ ' as the next thing a script would
# print. tmux records every byte the pane's programs write (pipe-pane). Every wait is bounded;
# the tmux server (on a socket of its own) is killed on the way out.
# Exit status: 0 passed, 1 failed, 77 tmux is not installed (ctest: skipped).
set -uo pipefail

[ $# -eq 1 ] || { echo "usage: $0 PROGRAM" >&2; exit 2; }
# shellcheck source=tmux_lib.sh
source "$(dirname "$0")/tmux_lib.sh"

PROGRAM=$(realpath "$1")
SOURCE=$(realpath "$(dirname "$0")/../..")
tmux_work form-command
cat >"$WORK/tmux.conf" <<'EOF'
set -g default-terminal "tmux-256color"
set -g status off
EOF
# The server started once, here: sessions created side by side on a socket with no server yet
# would each try to start one.
tm new-session -d -s idle -x 80 -y 25 "exec sleep 600"

# pane.sh MODE DIR PROGRAM ARGS...: waits for DIR/go, then runs the command as MODE says:
#   capture   out=$(PROGRAM ARGS...), then "$out" written to DIR/out
#   file      PROGRAM ARGS... >DIR/out
#   devnull   out=$(PROGRAM ARGS... </dev/null)
#   nosession PROGRAM ARGS... in a session of its own, with no controlling terminal
#   dumb      out=$(PROGRAM ARGS...) under TERM=dumb
#   eval      eval "$(PROGRAM ARGS...)", then the variables named in $VARS written to DIR/out,
#             one per line
# Standard error goes to DIR/err, the status to DIR/status (written last), the modes to
# DIR/before and DIR/after.
cat >"$WORK/pane.sh" <<'EOF'
#!/bin/bash
mode=$1 dir=$2
shift 2
until [ -e "$dir/go" ]; do sleep 0.02; done
stty -a >"$dir/before"
case $mode in
  capture) out=$("$@" 2>"$dir/err"); status=$?; printf '%s' "$out" >"$dir/out" ;;
  file) "$@" >"$dir/out" 2>"$dir/err"; status=$? ;;
  devnull) out=$("$@" </dev/null 2>"$dir/err"); status=$?; printf '%s' "$out" >"$dir/out" ;;
  nosession) setsid -w "$@" </dev/null >"$dir/out" 2>"$dir/err"; status=$? ;;
  dumb) out=$(TERM=dumb "$@" 2>"$dir/err"); status=$?; printf '%s' "$out" >"$dir/out" ;;
  eval)
    eval "$("$@" 2>"$dir/err")"; status=$?
    for v in $VARS; do printf '%s\n' "${!v-UNSET}"; done >"$dir/out" ;;
esac
stty -a >"$dir/after"
echo "$status" >"$dir/status.tmp"
mv "$dir/status.tmp" "$dir/status"
printf 'PROMPT$ '
exec sleep 60
EOF
chmod +x "$WORK/pane.sh"

# start_command CASE MODE COMMAND...: COMMAND in a pane of its own, everything the pane is sent
# recorded in $WORK/CASE/wire. VARS, when set, goes to the pane (for the eval mode).
start_command() {
  local name=$1 mode=$2 dir="$WORK/$1"
  shift 2
  mkdir -p "$dir"
  tm new-session -d -s "$name" -x 80 -y 25 env VARS="${VARS:-}" "$WORK/pane.sh" "$mode" "$dir" "$@"
  tm pipe-pane -t "$name" "cat >>'$dir/wire'"
  touch "$dir/go"
}
# start CASE MODE ARGS...: the command under test with ARGS.
start() {
  local name=$1 mode=$2
  shift 2
  start_command "$name" "$mode" "$PROGRAM" "$@"
}

# form_shown CASE TEXT: waits for the form; keys sent from then on reach it.
form_shown() {
  until_ok 20 shows "$1" "$2" || {
    fail "$1: the form did not show ('$2' not on the pane): $(screen_of "$1")"
    return 1
  }
}

# finish CASE WANT: waits for the command to end and checks its exit status and that the
# terminal's modes came back as they were.
finish() {
  local name=$1 want=$2 dir="$WORK/$1"
  if ! until_ok 20 test -s "$dir/status"; then
    fail "$name: the command did not end: $(screen_of "$name")"
    return 1
  fi
  local got
  got=$(cat "$dir/status")
  [ "$got" = "$want" ] || fail "$name: exit status $got, want $want; stderr: $(cat "$dir/err")"
  cmp -s "$dir/before" "$dir/after" ||
    fail "$name: the terminal's modes changed: $(diff "$dir/before" "$dir/after" | tr '\n' ' ')"
  until_ok 20 shows "$name" 'PROMPT$' || fail "$name: no prompt after the command"
}

# expect_out CASE FORMAT [ARG...]: the values the script got are the bytes printf makes of FORMAT
# and ARGs (so \n and \0 may stand in it).
expect_out() {
  local name=$1 format=$2 want
  shift 2
  want=$(mktemp "$WORK/want.XXXX")
  # shellcheck disable=SC2059  # the expected bytes are written as a format on purpose
  printf "$format" "$@" >"$want"
  cmp -s "$want" "$WORK/$name/out" ||
    fail "$name: standard output $(od -c "$WORK/$name/out" | head -5 | tr -s ' \n' ' '), want $(od -c "$want" | head -5 | tr -s ' \n' ' ')"
}

# cleared CASE: the form was cleared away: the next thing the script printed is at the top of
# an otherwise blank screen.
cleared() {
  local screen
  screen=$(screen_of "$1" | sed '/^$/d')
  [ "$screen" = 'PROMPT$' ] || fail "$1: the screen after the command is not blank but: $screen"
  [ "$(tm display -p -t "$1" '#{cursor_y}')" = 0 ] || fail "$1: the prompt is not on the top row"
}

# --- The values captured with $(...), UTF-8 through and through ---
start captured capture --title "Kunde" --field "Größe" --value "Größe" --width 10 \
  --field "Name" --width 20 --field "Nummer" --picture 9 --width 5 --value 7
if form_shown captured "Größe :Größe     :"; then
  shows captured "  Kunde" || fail "captured: no title on row 1: $(screen_of captured)"
  # The prompts of the run padded to the longest, the values lined up in column 11.
  shows captured "  Name  :                    :" || fail "captured: the Name field is not lined up"
  shows captured "  Nummer:7    :" || fail "captured: the Nummer field is not lined up"
  shows captured "  Enter: next field   PgDn: finish   PgUp: back   Esc: cancel" ||
    fail "captured: no key hints on row 25: $(screen_of captured)"
  # ë, typed on a UTF-8 terminal, is code page 437's 137: the field takes it.
  press captured Enter "=Zoë Dorvane" Enter "=42" Enter
  finish captured 0
  expect_out captured 'Größe\nZoë Dorvane\n42'
  cleared captured
fi

# --- Köln typed and printed back as UTF-8; --ascii keeps the typing to ASCII ---
start koeln_typed capture --field "Stadt" --width 10 --field "Ort" --picture '!' --width 10
if form_shown koeln_typed "Stadt:          :"; then
  press koeln_typed "=Köln" Enter "=düsseldorf" Enter
  finish koeln_typed 0
  expect_out koeln_typed 'Köln\nDÜSSELDORF'
fi
start ascii capture --ascii --field "Stadt" --width 10
if form_shown ascii "Stadt:          :"; then
  press ascii "=Köln" Enter
  finish ascii 0
  expect_out ascii 'Kln'
fi

# --- A full last field keeps the cursor: the read waits for Enter ---
start review capture --field "Name" --width 10 --field "Land" --width 2
if form_shown review "Land:  :"; then
  press review Enter "=gb"
  until_ok 20 shows review "Land:gb:" || fail "review: gb not typed: $(screen_of review)"
  # Nothing may end the read now but a key of the user's: still going after the typing shows.
  [ -e "$WORK/review/status" ] && fail "review: filling the last field ended the read"
  press review "=x"
  until_ok 20 shows review "Land:gx:" || fail "review: the last column not typed over"
  press review Enter
  finish review 0
  expect_out review '\ngx'
fi

# --- --required and --pattern refuse, say so on row 25, and take a corrected value ---
start checks capture --field "Name" --required --width 10 \
  --field "Postcode" --pattern '^[0-9]{5}$' --width 8 --message "Five digits, please"
if form_shown checks "Postcode:        :"; then
  press checks Enter "=1234" Enter
  until_ok 20 shows checks "  Name needs a value" ||
    fail "checks: no message for the empty Name: $(screen_of checks)"
  [ "$(tm display -p -t checks '#{cursor_y},#{cursor_x}')" = 2,11 ] ||
    fail "checks: the cursor is not back in Name: $(tm display -p -t checks '#{cursor_y},#{cursor_x}')"
  press checks "=Ada" NPage
  until_ok 20 shows checks "  Five digits, please" ||
    fail "checks: no message for the postcode: $(screen_of checks)"
  [ "$(tm display -p -t checks '#{cursor_y},#{cursor_x}')" = 3,11 ] ||
    fail "checks: the cursor is not back in Postcode"
  press checks "=12345" Enter
  finish checks 0
  expect_out checks 'Ada\n12345'
fi

# --- eval "$(vellumix-form --format shell ...)": every value whole, the exit status kept ---
VARS="name remark empty" start eval_shell eval --format shell --field "Name" --name name \
  --width 30 --field "Remark" --name remark --width 30 --field "Empty" --name empty
if form_shown eval_shell "Remark:                              :"; then
  # shellcheck disable=SC2016,SC1003  # typed into the form as it stands, a backslash last
  press eval_shell "=O'Brien \"Jr\" \\" Enter '=$HOME `id` $(id); \' Enter Enter
  finish eval_shell 0
  # shellcheck disable=SC2016,SC1003
  expect_out eval_shell '%s\n%s\n\n' "O'Brien \"Jr\" \\" '$HOME `id` $(id); \'
fi
VARS="name" start eval_esc eval --format shell --field "Name" --name name --value "kept"
if form_shown eval_esc "Name:kept"; then
  press eval_esc "=lost" Escape
  finish eval_esc 1
  expect_out eval_esc 'kept\n'
fi
VARS="name" start eval_usage eval --format shell --field "Name" --name 2name
finish eval_usage 2
expect_out eval_usage 'UNSET\n'

# --- The shell guide's scripts, as they stand there, with the command on its PATH ---
mkdir -p "$WORK/bin" "$WORK/guide"
ln -s "$PROGRAM" "$WORK/bin/vellumix-form"
# guide_script NAME: the script of docs/shell.md named NAME, into $WORK/guide/NAME.
guide_script() {
  awk -v script="$1" -f "$SOURCE/cmake/doc_snippets.awk" "$SOURCE/docs/shell.md" \
    >"$WORK/guide/$1" || fail "guide: no script $1 in docs/shell.md"
}
guide_script new-customer.sh
guide_script new-customer_test.sh
guide_script read-values.sh
start_command guide file env PATH="$WORK/bin:$PATH" sh "$WORK/guide/new-customer.sh"
if form_shown guide "Postcode:     :"; then
  press guide "=Dorvane & Daughters" Enter "=12 Rue du Port" Enter "=saint-étienne" Enter \
    "=4200" Enter Enter
  until_ok 20 shows guide "  The postcode is five digits" ||
    fail "guide: the postcode of four digits not refused: $(screen_of guide)"
  press guide "=42000" Enter Enter
  finish guide 0
  expect_out guide 'saved: Dorvane & Daughters, 12 Rue du Port, 42000 SAINT-ÉTIENNE, credit 500\n'
fi
# Two forms, one after the other: a value's leading spaces kept, then a remark read to its NUL.
start_command guide_read file env PATH="$WORK/bin:$PATH" bash "$WORK/guide/read-values.sh"
if form_shown guide_read "City:"; then
  press guide_read "=  Ada" Enter "=Köln" Enter
  until_ok 20 shows guide_read "Remark:" ||
    fail "guide_read: no second form: $(screen_of guide_read)"
  press guide_read "=Ada" Enter "=on time, as ever" Enter
  finish guide_read 0
  expect_out guide_read '[  Ada] [Köln]\n[Ada] [on time, as ever]\n'
fi

# --- With no terminal at all: answers typed in place of a person ---
# no_terminal CASE COMMAND...: COMMAND in a session of its own (no controlling terminal, so no
# /dev/tty), standard input from /dev/null unless COMMAND redirects it, TERM=dumb (on which the
# terminal backend would refuse to start), in $WORK/CASE; its output in out, its errors in err,
# its status in status.
no_terminal() {
  local name=$1 dir="$WORK/$1"
  shift
  mkdir -p "$dir"
  (cd "$dir" && TERM=dumb PATH="$WORK/bin:$PATH" setsid -w "$@" </dev/null >out 2>err)
  echo $? >"$dir/status"
}
# The shell guide's test of its script.
mkdir -p "$WORK/guide_answers"
cp "$WORK/guide/new-customer.sh" "$WORK/guide/new-customer_test.sh" "$WORK/guide_answers/"
no_terminal guide_answers sh ./new-customer_test.sh
[ "$(cat "$WORK/guide_answers/status")" = 0 ] ||
  fail "guide_answers: the guide's test failed: $(cat "$WORK/guide_answers/err")"
# One per line: read with IFS= read -r, the blanks before a value kept.
cat >"$WORK/lines.sh" <<'EOF'
printf '%s\n' "  Ada" "Köln" "" | {
  answers=$(vellumix-form --answers - --field "Name" --field "City" --picture '!' \
    --field "Remark" --print-readkey) || exit
  { IFS= read -r name; IFS= read -r city; IFS= read -r remark; IFS= read -r readkey; } <<END
$answers
END
  printf '[%s] [%s] [%s] %s\n' "$name" "$city" "$remark" "$readkey"
}
EOF
no_terminal answers_lines sh "$WORK/lines.sh"
[ "$(cat "$WORK/answers_lines/status")" = 0 ] ||
  fail "answers_lines: status $(cat "$WORK/answers_lines/status"): $(cat "$WORK/answers_lines/err")"
expect_out answers_lines '[  Ada] [KÖLN] [] 16\n'
# NUL-ended both ways: answers that a line could not hold, read back with read -d ''.
cat >"$WORK/null.sh" <<'EOF'
printf '%s\0' "a  b" "" "7" | vellumix-form --null --answers - --field "Spaced" \
  --field "Empty" --field "Number" --picture 9 --width 4 >values || exit
while IFS= read -r -d '' v; do printf '[%s]' "$v"; done <values
EOF
no_terminal answers_null bash "$WORK/null.sh"
[ "$(cat "$WORK/answers_null/status")" = 0 ] ||
  fail "answers_null: status $(cat "$WORK/answers_null/status"): $(cat "$WORK/answers_null/err")"
expect_out answers_null '[a  b][][7]'
# A value the picture refuses: status 2, the field named, nothing on standard output.
no_terminal answers_refused sh -c 'echo 12x | vellumix-form --answers - --field Credit --picture 9'
[ "$(cat "$WORK/answers_refused/status")" = 2 ] ||
  fail "answers_refused: status $(cat "$WORK/answers_refused/status")"
[ -s "$WORK/answers_refused/out" ] && fail "answers_refused: something on standard output"
grep -qF "vellumix-form: --answers '-': --field 'Credit' (field 1): 'x', character 3" \
  "$WORK/answers_refused/err" || fail "answers_refused: $(cat "$WORK/answers_refused/err")"

# --- Each ending of the read, and its exit status; the values are printed however it ended ---
# ending CASE STATUS VALUES TOKEN...: a form of two fields read to its end by the keys, with the
# option in ENDING, when set, too.
ending() {
  local name=$1 status=$2 values=$3
  shift 3
  start "$name" capture --field A --value one --width 5 --field B --value two --width 5 \
    --print-readkey ${ENDING:+"$ENDING"}
  form_shown "$name" "B:two  :" || return
  press "$name" "$@"
  finish "$name" "$status"
  expect_out "$name" "$values"
}
ending enter_enter 0 'one\ntwo\n16' Enter Enter
ending down_down 0 'one\ntwo\n5' Down Down
ENDING=--auto-advance ending typed_past_end 0 'one\nxyzuv\n271' Down "=xyzuv"
ending pgdn 0 'x\ntwo\n263' "=x" C-y NPage
ending ctrl_end 0 'one\ntwo\n14' C-End
ending esc 1 'oxe\ntwo\n268' "=ox" Enter "=lost" Escape
ending pgup 3 'one\ntwo\n6' Down PPage
ending up_off_the_first 3 'one\ntwo\n4' Up
ending backspace_off_the_first 3 'one\ntwo\n0' BSpace

# --- --null and --print-readkey, read back with read -d '' ---
start null file --null --print-readkey --field "Größe" --value "1 2" --width 5 --field "Leer" \
  --field "Zahl" --picture 9 --width 4
if form_shown null "Größe:1 2  :"; then
  press null Enter Enter "=7" Enter
  finish null 0
  expect_out null '%s\0%s\0%s\0%s\0' "1 2" "" 7 272
  # NUL-separated, so a value may hold anything; read -d '' takes them one by one.
  values=()
  while IFS= read -r -d '' v; do values+=("$v"); done <"$WORK/null/out"
  if [ "${#values[@]}" != 4 ] || [ "${values[0]}" != "1 2" ] || [ "${values[1]}" != "" ] ||
    [ "${values[2]}" != 7 ] || [ "${values[3]}" != 272 ]; then
    fail "null: read -d '' gave ${#values[@]} values: ${values[*]}"
  fi
fi

# --- Standard input from /dev/null: the keys still come from the terminal ---
start devnull devnull --field "Stadt" --picture '!' --width 8
if form_shown devnull "Stadt:        :"; then
  press devnull "=köln" Enter
  finish devnull 0
  expect_out devnull 'KÖLN'
fi

# --- No terminal to show the form on: status 4, said on stderr, nothing on stdout ---
start nosession nosession --field A
finish nosession 4
[ -s "$WORK/nosession/out" ] && fail "nosession: something on standard output"
grep -q '^vellumix-form: .*terminal' "$WORK/nosession/err" ||
  fail "nosession: no message naming the command: $(cat "$WORK/nosession/err")"
start dumb dumb --field A
finish dumb 4
grep -q '^vellumix-form: TERM=dumb' "$WORK/dumb/err" ||
  fail "dumb: no message about the terminal: $(cat "$WORK/dumb/err")"

# --- A usage error: status 2, the message on stderr, and the terminal untouched: no mode
# changed (finish) and not one byte written to it before the script's own prompt ---
usage_error() {
  local name=$1 want=$2
  shift 2
  start "$name" file "$@"
  finish "$name" 2
  grep -qF -- "vellumix-form: $want" "$WORK/$name/err" ||
    fail "$name: the message does not name '$want': $(cat "$WORK/$name/err")"
  [ -s "$WORK/$name/out" ] && fail "$name: something on standard output"
  until_ok 10 grep -qF 'PROMPT$' "$WORK/$name/wire"
  local wire
  wire=$(od -c "$WORK/$name/wire" | tr -s ' \n' ' ')
  [ "$(cat "$WORK/$name/wire")" = 'PROMPT$ ' ] ||
    fail "$name: bytes written to the terminal besides the prompt: $wire"
}
usage_error bad_width "--width '79' for --field 'Größe' (field 2)" --field A --field "Größe" \
  --width 79
usage_error overlap "--field 'B' (field 2) overlaps --field 'A' (field 1)" --field A \
  --field B --at 3,4
usage_error lacking "--title 'Preis €': the character € (U+20AC)" --title "Preis €" --field A

[ "$failed" -eq 0 ] && echo "vellumix-form in scripts: passed"
exit "$failed"
