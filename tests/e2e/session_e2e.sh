#!/usr/bin/env bash
# The demonstration program as users start it in tmux, where the terminal or the job control
# around it is not the usual one:
#
#   tests/e2e/session_e2e.sh PROGRAM CASE
#
#   orphaned_stop    PROGRAM is the pane's command, so its process group is orphaned and the
#                    kernel discards the stop of Ctrl-Z: the program must keep (or take back at
#                    once) the terminal, the keys typed afterwards reaching the field, unechoed.
#   background_kill  started with & in an interactive bash, it stops on the terminal; kill %1
#                    must end it, and the shell's terminal is left as it was.
#   small_terminal   in a 60 x 20 pane: a notice says 80 columns and 25 rows are needed, keys
#                    typed meanwhile are discarded, and once the pane is 80 x 25 the form shows
#                    and works.
#   stop_bg_fg       in an interactive bash: Ctrl-Z, bg, fg. Continued in the background, the
#                    program stops on the terminal; fg brings the form back whole before any key
#                    is typed, and the next key lands in the field where it can be seen.
#   stop_bg_kill     in an interactive bash: SIGSTOP (which no handler sees), bg, kill %1. The
#                    pane's autowrap and keypad are given back once the program is continued in
#                    the background, and its modes are the shell's after kill %1.
#   ignored_ttou     started with & in an interactive bash that ignores SIGTTOU (trap '' TTOU):
#                    it waits, stopped, without a byte written or a mode changed, until kill %1
#                    ends it or fg gives it the terminal, where it runs as usual.
#   orphaned_background
#                    started with (PROGRAM &) in an interactive bash, its process group orphaned
#                    in the background: it refuses to start, says why, and leaves the terminal.
#   own_session      started with setsid -w, so that the pane's terminal is not its controlling
#                    terminal: it refuses to start, says why, and leaves the terminal as it was.
#
# Every wait is bounded and generous; the tmux server (on a socket of its own) is killed on the
# way out. Exit status: 0 passed, 1 failed, 77 tmux is not installed (ctest: skipped).
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 PROGRAM CASE" >&2
  exit 2
fi
# shellcheck source=tmux_lib.sh
source "$(dirname "$0")/tmux_lib.sh"

PROGRAM=$(realpath "$1")
CASE=$2
tmux_work "session-$CASE"
cat >"$WORK/tmux.conf" <<EOF
set -g default-terminal tmux-256color
set -g history-limit 0
set -g status off
EOF

write_wrapper
# The whole screen on one line, for a failure's message.
screen_line() { screen_of "$1" | sed '/^$/d' | tr '\n' '|'; }
pane_tty() { tm display -p -t "$1" '#{pane_tty}'; }
# The terminal's local modes in stty's words, e.g. "-icanon -echo".
modes_of() { stty -a -F "$1" | tr ' ;' '\n' | grep -xE -- '-?(icanon|echo)' | tr '\n' ' '; }
# shellcheck disable=SC2317  # called through until_ok
raw_modes() { [ "$(modes_of "$1")" = "-icanon -echo " ]; }
# The pid of the program: the wrapper's only child.
program_pid() {
  local shell_pid
  shell_pid=$(tm display -p -t "$1" '#{pane_pid}')
  tr -d ' \n' <"/proc/$shell_pid/task/$shell_pid/children"
}
# True when the process has ended (gone, or a zombie not yet reaped).
# shellcheck disable=SC2317  # called through until_ok
ended() { [ ! -e "/proc/$1" ] || [ "$(state_of "$1")" = Z ]; }
# True when the process is stopped (a background job that touched the terminal).
# shellcheck disable=SC2317  # called through until_ok
stopped() { [ "$(state_of "$1")" = T ]; }
# True when the shell's prompt is the last line of the screen: the shell reads its next command.
# shellcheck disable=SC2317  # called through until_ok
prompt_last() { [ "$(screen_of "$1" | sed '/^$/d' | tail -n 1)" = 'PROMPT$' ]; }
# The demo's first field as shown, e.g. "Input  --> :abc" (the spaces after the value trimmed).
FIELD="Input  --> :"
# shell_pane PANE: an interactive bash in a pane of its own, its prompt "PROMPT$", and its
# terminal's modes as found noted in $WORK/before.
shell_pane() {
  tm new-session -d -s "$1" -x 80 -y 25 bash --norc --noprofile -i
  press "$1" "=PS1='PROMPT\$ '; stty -a >'$WORK/before'" Enter
  until_ok 10 test -s "$WORK/before" || { fail "the shell did not start"; return 1; }
}
# modes_as_found PANE [WHEN]: the shell takes its next command, and its terminal's modes are
# those shell_pane noted.
modes_as_found() {
  local when=${2:+$2: }
  rm -f "$WORK/now"
  press "$1" "=stty -a >'$WORK/now'" Enter
  until_ok 10 test -s "$WORK/now" || { fail "${when}the shell did not take the next command"; return; }
  cmp -s "$WORK/before" "$WORK/now" ||
    fail "${when}the shell's terminal modes changed: $(diff "$WORK/before" "$WORK/now" | tr '\n' ' ')"
}
# status_was PANE WANT: the exit status of the shell's last command was WANT.
status_was() {
  rm -f "$WORK/status"
  press "$1" "=echo \$? >'$WORK/status'" Enter
  until_ok 10 test -s "$WORK/status" || { fail "the shell did not take the next command"; return; }
  [ "$(cat "$WORK/status")" = "$2" ] || fail "exit status $(cat "$WORK/status"), want $2"
}

# --- Ctrl-Z in an orphaned process group: the kernel does not stop it ---
orphaned_stop() {
  tm new-session -d -s orphan -x 80 -y 25 "$WORK/wrap.sh '$PROGRAM' '$WORK'"
  until_ok 10 shows orphan "Numeric Right Justified" || { fail "the form never appeared"; return; }
  local tty pid
  tty=$(pane_tty orphan)
  pid=$(program_pid orphan)
  press orphan C-z
  # The keys come one by one over two seconds, as a person types them, so that whenever the
  # program acts on the stop, some of them come after it.
  local c typed=""
  for c in a b c d e f g h i j; do
    press orphan "=$c"
    typed+=$c
    sleep 0.2
  done
  until_ok 10 shows orphan "$FIELD$typed" ||
    fail "the keys typed after Ctrl-Z did not reach the field: $(screen_line orphan)"
  until_ok 10 raw_modes "$tty" ||
    fail "after Ctrl-Z the terminal stayed in modes '$(modes_of "$tty")', want '-icanon -echo'"
  [ "$(state_of "$pid")" != T ] || fail "the program is stopped, with nobody to continue it"
  # And it goes on to its end as usual.
  press orphan Enter Enter Enter Enter Enter
  until_ok 10 test -s "$WORK/status" || { fail "the program did not end after Ctrl-Z"; return; }
  [ "$(cat "$WORK/status")" = 0 ] || fail "exit status $(cat "$WORK/status"), want 0"
  until_ok 10 shows orphan 'PROMPT$' || fail "no prompt after the program ended"
  shows orphan "(Readkey was 16)" || fail "no result line: $(screen_line orphan)"
  cmp -s "$WORK/before" "$WORK/after" || fail "terminal modes not restored at the end"
}

# --- Started in the background: it stops on the terminal, and kill %1 must end it ---
background_kill() {
  shell_pane bg || return
  # The job starts the program only once the shell is back at its prompt, so that the program
  # always reads the terminal's modes from under the shell's line editor, as a job a person
  # starts does; those modes must never be written back.
  press bg "=(until [ -e '$WORK/go' ]; do sleep 0.02; done; exec '$PROGRAM') & echo \$! >'$WORK/pid'" Enter
  until_ok 10 test -s "$WORK/pid" || { fail "the job was not started"; return; }
  until_ok 10 prompt_last bg || { fail "no prompt after starting the job: $(screen_line bg)"; return; }
  touch "$WORK/go"
  local pid
  pid=$(cat "$WORK/pid")
  until_ok 10 stopped "$pid" || fail "the program never stopped on the terminal (state $(state_of "$pid"))"
  # The shell notes when its kill has been sent; the program must be gone within a second of it.
  press bg "=kill %1; date +%s%N >'$WORK/killed'" Enter
  until_ok 10 test -s "$WORK/killed" || { fail "the shell did not run kill %1"; return; }
  if ! until_ok 3 ended "$pid"; then
    fail "the program still runs (state $(state_of "$pid")) 3 s after kill %1"
    kill -KILL "$pid" 2>/dev/null
  else
    local took_ms=$((($(date +%s%N) - $(cat "$WORK/killed")) / 1000000))
    [ "$took_ms" -le 1000 ] || fail "the program ended $took_ms ms after kill %1, want within 1 s"
  fi
  modes_as_found bg
}

# --- A terminal smaller than the screen: a notice until it is large enough ---
small_terminal() {
  local line="           Programmers who know other screen tools will soon work out what is"
  tm new-session -d -s small -x 60 -y 20 "$WORK/wrap.sh '$PROGRAM' '$WORK'"
  until_ok 10 shows small "80 columns and 25 rows" ||
    fail "no notice at 60 x 20: $(screen_line small)"
  shows small "Numeric Right Justified" && fail "the form shows beside the notice"
  # Keys typed while the notice shows are read and thrown away: the resize comes only once the
  # program has read all four and gone back to waiting, and nothing is left unread. (What it read
  # before is counted once the terminal's answers to its queries have been read too.)
  until_ok 10 test -s "$WORK/pid" || { fail "the wrapper kept no pid"; return; }
  local tty pid read_before
  tty=$(pane_tty small)
  pid=$(cat "$WORK/pid")
  until_ok 10 eval "input_read '$tty' && has_read '$pid' 0" || fail "the program never settled"
  read_before=$(bytes_read "$pid")
  press small =abc Enter
  until_ok 10 eval "has_read '$pid' $((${read_before:-0} + 4)) && input_read '$tty'" ||
    fail "the keys typed while the notice showed were not read"
  tm resize-window -t small -x 80 -y 25
  until_ok 10 shows small "$line" || fail "the form not shown at 80 x 25: $(screen_line small)"
  shows small "80 columns and 25 rows" && fail "the notice stays at 80 x 25"
  shows small "$FIELD                         :" ||
    fail "keys typed while the notice showed reached the form: $(screen_of small | sed -n 10p)"
  press small =ok Enter Enter Enter Enter Enter
  until_ok 10 test -s "$WORK/status" || { fail "the program did not end"; return; }
  [ "$(cat "$WORK/status")" = 0 ] || fail "exit status $(cat "$WORK/status"), want 0"
  until_ok 10 shows small 'PROMPT$' || fail "no prompt after the program ended"
  shows small "${FIELD}ok " || fail "typing after the resize: $(screen_of small | grep -F "$FIELD")"
  shows small "(Readkey was 16)" || fail "no result line after the resize"
}

# --- Ctrl-Z, bg, fg in an interactive shell ---
# True once bash has said that the job runs in the background ("[1]+ 'PROGRAM' &") and is back
# at its prompt.
# shellcheck disable=SC2317  # called through until_ok
running_in_background() { screen_of "$1" | grep -qE '^\[1\]\+ .* &$' && prompt_last "$1"; }
# True once the form is painted whole again over the shell's lines, with "ab" in its first field.
# shellcheck disable=SC2317  # called through until_ok
form_back() {
  ! shows "$1" 'PROMPT$ fg' && shows "$1" "Numeric Right Justified" && shows "$1" "${FIELD}ab"
}
stop_bg_fg() {
  shell_pane jobs || return
  # The program alone on its command line: bash goes on to the rest of a list when its job stops.
  press jobs "='$PROGRAM'" Enter
  until_ok 10 shows jobs "Numeric Right Justified" || { fail "the form never appeared"; return; }
  # The kernel throws away what the program has not read when Ctrl-Z comes: typing shows first.
  press jobs =ab
  until_ok 10 shows jobs "${FIELD}ab" || fail "typing not shown: $(screen_line jobs)"
  press jobs C-z
  until_ok 10 eval 'shows jobs Stopped && prompt_last jobs' ||
    { fail "Ctrl-Z did not stop the program: $(screen_line jobs)"; return; }
  press jobs =bg Enter
  until_ok 10 running_in_background jobs ||
    { fail "bg did not continue the program: $(screen_line jobs)"; return; }
  press jobs =fg Enter
  # No key typed yet: the form must come back by itself, whole, the shell's lines painted over.
  until_ok 10 form_back jobs || fail "the form did not come back after fg: $(screen_line jobs)"
  press jobs =c
  until_ok 10 shows jobs "${FIELD}abc" || fail "the key after fg not shown: $(screen_line jobs)"
  press jobs Enter Enter Enter Enter Enter
  until_ok 10 eval 'shows jobs "(Readkey was 16)" && prompt_last jobs' ||
    { fail "the program did not end: $(screen_line jobs)"; return; }
  status_was jobs 0
  modes_as_found jobs
}

# --- SIGSTOP, bg, kill %1 in an interactive shell ---
# The pane's settings that the program changes and must give back, in tmux's words: autowrap on,
# the keypad and its cursor keys local, e.g. "wrap 1 keypad 0 cursor keys 0".
pane_settings() {
  tm display -p -t "$1" 'wrap #{wrap_flag} keypad #{keypad_flag} cursor keys #{keypad_cursor_flag}'
}
GIVEN_BACK="wrap 1 keypad 0 cursor keys 0"
# shellcheck disable=SC2317  # called through until_ok
settings_given_back() { [ "$(pane_settings "$1")" = "$GIVEN_BACK" ]; }
stop_bg_kill() {
  shell_pane stop || return
  press stop "='$PROGRAM'" Enter
  until_ok 10 shows stop "Numeric Right Justified" || { fail "the form never appeared"; return; }
  local pid
  pid=$(program_pid stop)
  settings_given_back stop && fail "the form runs with the pane's settings as they were"
  # A stop that no handler of the program sees.
  # bash's lines land where the form's cursor is, with the form's lines below them.
  kill -STOP "$pid"
  until_ok 10 eval 'shows stop Stopped && shows stop "PROMPT\$"' ||
    { fail "SIGSTOP did not stop the program: $(screen_line stop)"; return; }
  press stop =bg Enter
  until_ok 10 eval 'screen_of stop | grep -qE "^\[1\]\+ .* &"' ||
    { fail "bg did not continue the program: $(screen_line stop)"; return; }
  # Continued in the background, it stops on the terminal, having given the settings back.
  until_ok 10 stopped "$pid" || fail "the program did not stop on the terminal after bg"
  until_ok 10 settings_given_back stop ||
    fail "after bg the pane has $(pane_settings stop), want $GIVEN_BACK"
  press stop "=kill %1; date +%s%N >'$WORK/killed'" Enter
  until_ok 10 test -s "$WORK/killed" || { fail "the shell did not run kill %1"; return; }
  until_ok 10 ended "$pid" || { fail "kill %1 did not end the program"; kill -KILL "$pid"; return; }
  settings_given_back stop || fail "after kill %1 the pane has $(pane_settings stop), want $GIVEN_BACK"
  modes_as_found stop
}

# --- Started with & while SIGTTOU is ignored: it waits for the foreground all the same ---
# start_ignoring_ttou PANE: has the pane's shell ignore SIGTTOU (trap '' TTOU, which its jobs
# inherit) and start the program in the background once the shell is back at its prompt, as
# background_kill does; the program's pid in $WORK/pid.
start_ignoring_ttou() {
  rm -f "$WORK/go" "$WORK/pid"
  press "$1" "=trap '' TTOU; (until [ -e '$WORK/go' ]; do sleep 0.02; done; exec '$PROGRAM') & echo \$! >'$WORK/pid'" Enter
  until_ok 10 test -s "$WORK/pid" || { fail "the job was not started"; return 1; }
  until_ok 10 prompt_last "$1" || { fail "no prompt after starting the job: $(screen_line "$1")"; return 1; }
  touch "$WORK/go"
}
# waits_stopped PANE WHEN: the program, ignoring SIGTTOU, waits in the background stopped, as a
# job that needs its terminal is, with the terminal untouched.
waits_stopped() {
  local pid mask
  pid=$(cat "$WORK/pid")
  until_ok 10 stopped "$pid" || fail "$2: the program is not stopped (state $(state_of "$pid"))"
  mask=$(sed -n 's/^SigIgn:[[:space:]]*//p' "/proc/$pid/status")
  (((16#$mask >> (SIGTTOU - 1)) & 1)) || fail "$2: the program does not ignore SIGTTOU ($mask)"
  untouched "$@"
}
SIGTTOU=$(kill -l TTOU)
# untouched PANE WHEN: the program has neither painted, nor asked the terminal anything (whose
# answers the shell would read as typed), nor changed the terminal's modes.
untouched() {
  shows "$1" "Numeric Right Justified" && fail "$2: the form was painted over the shell"
  screen_of "$1" | grep -q ';2c' && fail "$2: the terminal's answers reached the shell"
  modes_as_found "$1" "$2"
}
ignored_ttou() {
  shell_pane ttou || return
  # kill %1 ends it, and nothing of it is left on the terminal.
  start_ignoring_ttou ttou || return
  waits_stopped ttou "waiting to be killed"
  local pid
  pid=$(cat "$WORK/pid")
  press ttou "=kill %1" Enter
  until_ok 10 ended "$pid" || { fail "kill %1 did not end the program"; kill -KILL "$pid"; return; }
  untouched ttou "after kill %1"
  # fg gives it the terminal, and it runs as usual.
  start_ignoring_ttou ttou || return
  waits_stopped ttou "waiting for fg"
  press ttou "=clear; fg" Enter
  until_ok 10 shows ttou "Numeric Right Justified" || { fail "fg did not show the form: $(screen_line ttou)"; return; }
  press ttou =ab
  until_ok 10 shows ttou "${FIELD}ab" || fail "typing after fg not shown: $(screen_line ttou)"
  press ttou Enter Enter Enter Enter Enter
  until_ok 10 eval 'shows ttou "(Readkey was 16)" && prompt_last ttou' ||
    { fail "the program did not end: $(screen_line ttou)"; return; }
  status_was ttou 0
  modes_as_found ttou
}

# --- Started with (program &): a background job that no shell can bring to the foreground ---
orphaned_background() {
  shell_pane orph || return
  # The inner subshell waits for the program; the outer one has ended by then, so that neither
  # has a parent in the session: the process group is orphaned, and in the background.
  press orph "=( ('$PROGRAM' 2>'$WORK/err'; echo \$? >'$WORK/status') & )" Enter
  until_ok 10 test -s "$WORK/status" || { fail "the program did not end by itself"; return; }
  [ "$(cat "$WORK/status")" = 1 ] || fail "exit status $(cat "$WORK/status"), want 1"
  grep -q "orphaned" "$WORK/err" || fail "no message that says why: $(cat "$WORK/err")"
  until_ok 10 prompt_last orph || fail "the shell is not at its prompt: $(screen_line orph)"
  untouched orph "refused"
}

# --- A session of its own: the pane's terminal is not its controlling terminal ---
own_session() {
  # shellcheck disable=SC2016  # expanded by the pane's shell, from its arguments
  tm new-session -d -s own -x 80 -y 25 sh -c \
    'stty -a >"$2/before"; setsid -w "$1"; echo $? >"$2/status"; stty -a >"$2/after"; exec sleep 60' \
    sh "$PROGRAM" "$WORK"
  until_ok 10 test -s "$WORK/status" ||
    { fail "the program did not end by itself: $(screen_line own)"; return; }
  [ "$(cat "$WORK/status")" = 1 ] || fail "exit status $(cat "$WORK/status"), want 1"
  shows own "not this process's controlling terminal" || fail "no message: $(screen_line own)"
  shows own "Numeric Right Justified" && fail "the form was drawn"
  until_ok 10 test -s "$WORK/after" || { fail "no modes recorded after the program"; return; }
  cmp -s "$WORK/before" "$WORK/after" || fail "the terminal's modes changed"
}

case "$CASE" in
  orphaned_stop) orphaned_stop ;;
  background_kill) background_kill ;;
  small_terminal) small_terminal ;;
  stop_bg_fg) stop_bg_fg ;;
  stop_bg_kill) stop_bg_kill ;;
  ignored_ttou) ignored_ttou ;;
  orphaned_background) orphaned_background ;;
  own_session) own_session ;;
  *) echo "unknown case $CASE" >&2; exit 2 ;;
esac
[ "$failed" = 0 ] && echo "$CASE: all checks passed"
exit "$failed"
