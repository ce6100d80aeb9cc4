#!/usr/bin/env python3
"""The demo's terminal closes under it: the program must end at once, not spin on end of input.

    tests/e2e/hangup_e2e.py PROGRAM

The program runs on a pseudo-terminal under a shell that ignores SIGHUP (as under nohup), so the
only news of the closing is end of input. The shell is the session leader, so it, not the program,
gets the kernel's SIGHUP and SIGCONT. The pseudo-terminal's master is then closed, and the shell
must be done within a bounded time, the program having ended. Exit status 0 passed, 1 failed.
"""
import os
import pty
import select
import signal
import sys
import time

# Generous, for a loaded machine: a program that spins on end of input never ends at all.
STARTUP_TIMEOUT_S = 20.0
END_TIMEOUT_S = 10.0
FORM_TEXT = b"Numeric Right Justified"


def main() -> int:
    program = os.path.realpath(sys.argv[1])
    pid, master = pty.fork()
    if pid == 0:
        os.execv("/bin/sh", ["sh", "-c", "trap '' HUP; \"$0\"; exit 0", program])

    # Wait for the form: the program has the terminal by then.
    seen = b""
    deadline = time.monotonic() + STARTUP_TIMEOUT_S
    while FORM_TEXT not in seen and time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 0.05)
        if ready:
            seen += os.read(master, 65536)
    if FORM_TEXT not in seen:
        print("FAIL hangup: the form never appeared", file=sys.stderr)
        os.killpg(pid, signal.SIGKILL)
        return 1

    os.close(master)
    deadline = time.monotonic() + END_TIMEOUT_S
    while time.monotonic() < deadline:
        done, _ = os.waitpid(pid, os.WNOHANG)
        if done:
            print("the program ended when its terminal closed")
            return 0
        time.sleep(0.02)
    print("FAIL hangup: still running %.0f s after its terminal closed" % END_TIMEOUT_S,
          file=sys.stderr)
    os.killpg(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    return 1


if __name__ == "__main__":
    sys.exit(main())
