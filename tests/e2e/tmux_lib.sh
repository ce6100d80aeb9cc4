# shellcheck shell=bash
# Shared by the tests that drive a program in tmux; sourced, not run.
#
#   source tests/e2e/tmux_lib.sh
#   tmux_work NAME    WORK: a scratch folder; SOCKET: a tmux socket of its own named after NAME
#                     and this process; both removed, and the server killed, on the way out.
#   until_ok SECONDS COMMAND...
#   tm, screen_of, shows, press, write_wrapper, fail: see below
#
# Exits with 77 (ctest: skipped) when tmux is not installed.

if ! command -v tmux >/dev/null; then
  echo "tmux is not installed: skipped" >&2
  exit 77
fi

# The panes' locale: UTF-8, as on most desktops today.
export LC_ALL=C.UTF-8
unset TMUX

tmux_work() {
  WORK=$(mktemp -d)
  SOCKET="vellumix-$1-$$"
  trap 'tmux -L "$SOCKET" kill-server 2>/dev/null; rm -rf "$WORK"' EXIT
}

# until_ok SECONDS COMMAND...: runs COMMAND every 20 ms until it succeeds; false on timeout.
until_ok() {
  local tries=$(($1 * 50))
  shift
  while ! "$@" 2>/dev/null; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.02
  done
}

# tm ARGS...: tmux on the test's own server, configured by $WORK/tmux.conf when the test wrote
# one before starting the server, else by nothing.
tm() {
  local conf="$WORK/tmux.conf"
  [ -f "$conf" ] || conf=/dev/null
  tmux -L "$SOCKET" -f "$conf" "$@"
}
# screen_of PANE: what PANE shows, each line without its trailing blanks.
screen_of() { tm capture-pane -p -t "$1" | sed 's/ *$//'; }
# shows PANE TEXT: true when TEXT is on PANE's screen.
shows() { screen_of "$1" | grep -qF -- "$2"; }
# press PANE TOKEN...: one send-keys per token; "=text" is typed literally, anything else is a
# tmux key name.
press() {
  local name=$1 t
  shift
  for t in "$@"; do
    if [ "${t:0:1}" = "=" ]; then
      tm send-keys -t "$name" -l -- "${t:1}"
    else
      tm send-keys -t "$name" "$t"
    fi
  done
}

# write_wrapper: writes $WORK/wrap.sh. `wrap.sh PROGRAM DIR` runs PROGRAM between two records of
# the terminal's modes (DIR/before and DIR/after, from stty -a), keeps its exit status in
# DIR/status, then prints the prompt 'PROMPT$ ' and waits, so that the pane stays to be read.
write_wrapper() {
  cat >"$WORK/wrap.sh" <<'WRAP'
#!/bin/sh
stty -a >"$2/before"
"$1"
echo $? >"$2/status"
stty -a >"$2/after"
printf 'PROMPT$ '
exec sleep 60
WRAP
  chmod +x "$WORK/wrap.sh"
}

# fail MESSAGE: reports a failed check; the test ends with "exit $failed".
# shellcheck disable=SC2034  # `failed` is read by the scripts that source this file
failed=0
# shellcheck disable=SC2034
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
