# shellcheck shell=bash
# Shared by the tests that drive a program in tmux; sourced, not run.
#
#   source tests/e2e/tmux_lib.sh
#   tmux_work NAME    WORK: a scratch folder; SOCKET: a tmux socket of its own named after NAME
#                     and the folder, which no other run has; both removed, and the server killed,
#                     on the way out.
#   until_ok SECONDS COMMAND...
#   tm, screen_of, shows, press, write_wrapper, state_of, bytes_read, has_read, input_read, fail:
#   see below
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
  # Named after the folder, not the process id alone: a run killed before its trap could leave
  # its server behind, and a later run given the same id would find that server.
  SOCKET="vellumix-$1-${WORK##*/}"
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
# the terminal's modes (DIR/before and DIR/after, from stty -a), keeps its process id in DIR/pid
# (whole once the file is there) and its exit status in DIR/status, then prints the prompt
# 'PROMPT$ ' and waits, so that the pane stays to be read.
write_wrapper() {
  cat >"$WORK/wrap.sh" <<'WRAP'
#!/bin/sh
stty -a >"$2/before"
# The process that writes the pid becomes the program.
sh -c 'echo $$ >"$1/pid.tmp" && mv "$1/pid.tmp" "$1/pid" && exec "$2"' sh "$2" "$1"
echo $? >"$2/status"
stty -a >"$2/after"
printf 'PROMPT$ '
exec sleep 60
WRAP
  chmod +x "$WORK/wrap.sh"
}

# state_of PID: the state letter of the process (S sleeping, T stopped, Z ended), or nothing once
# it has gone.
state_of() { sed -n 's/^State:[[:space:]]*\([A-Z]\).*/\1/p' "/proc/$1/status" 2>/dev/null; }
# bytes_read PID: how many bytes the process has read so far, from every file (rchar of
# /proc/PID/io); nothing once it has gone.
bytes_read() { sed -n 's/^rchar: //p' "/proc/$1/io" 2>/dev/null; }
# has_read PID COUNT: true once the process has read COUNT bytes or more in all (bytes_read) and
# is asleep (state S), done with what it read: how a test knows that keys it typed were taken.
has_read() {
  local n
  n=$(bytes_read "$1")
  [ -n "$n" ] && [ "$n" -ge "$2" ] && [ "$(state_of "$1")" = S ]
}
# True when no byte typed at the terminal TTY is left for the program to read.
input_read() {
  python3 -c 'import fcntl, os, struct, sys, termios
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
n = struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0]
sys.exit(0 if n == 0 else 1)' "$1"
}

# fail MESSAGE: reports a failed check; the test ends with "exit $failed".
# shellcheck disable=SC2034  # `failed` is read by the scripts that source this file
failed=0
# shellcheck disable=SC2034
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
